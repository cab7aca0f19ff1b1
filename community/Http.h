#pragma once

// What the routes read from a request and how they answer: cookies, form fields, the visitor's
// address, and the common replies.

#include <QByteArray>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QString>
#include <QUrlQuery>

namespace ovsite {

using Status = QHttpServerResponder::StatusCode;

// The value of one header (the first of that name, in any letter case); empty when absent.
QByteArray HeaderValue(const QHttpServerRequest& request, const QByteArray& name);
QString CookieValue(const QHttpServerRequest& request, const QByteArray& name);
// The fields of an application/x-www-form-urlencoded body.
QUrlQuery FormOf(const QHttpServerRequest& request);
// The visitor's address: the peer's, or X-Real-IP when the peer is a proxy on this machine.
QString ClientAddress(const QHttpServerRequest& request);
// "GET", "POST"...
QByteArray MethodName(const QHttpServerRequest& request);

QHttpServerResponse Html(const QString& page, Status status = Status::Ok);
QHttpServerResponse Redirect(const QString& location);
QHttpServerResponse Refusal(Status status, const QString& text);

} // namespace ovsite
