/*
 * Helpers the routes share to read a request and build replies. Header lookups scan every header
 * and compare names in any letter case, and every HTML reply carries Cache-Control: no-store.
 */
#include "Http.h"

#include "Pages.h"

#include <QHostAddress>
#include <QMetaEnum>

namespace ovsite {

QByteArray HeaderValue(const QHttpServerRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QString CookieValue(const QHttpServerRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers()) {
        if (key.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        // Each Cookie header is split on ';', and the first pair starting with name= wins, across
        // all Cookie headers in order.
        for (const QByteArray& pair : value.split(';')) {
            const QByteArray trimmed = pair.trimmed();
            if (trimmed.startsWith(name + '='))
                return QString::fromLatin1(trimmed.mid(name.size() + 1));
        }
    }
    return {};
}

QUrlQuery FormOf(const QHttpServerRequest& request) {
    QByteArray body = request.body();
    // Form encoding writes spaces as '+', which QUrlQuery leaves as a plus; turning it into %20
    // makes it decode to a space, while a literal plus arrives as %2B and is unaffected.
    body.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(body));
}

QString ClientAddress(const QHttpServerRequest& request) {
    const QHostAddress peer = request.remoteAddress();
    const QByteArray forwarded = HeaderValue(request, "X-Real-IP").trimmed();
    if (peer.isLoopback() && !forwarded.isEmpty() &&
        !QHostAddress(QString::fromLatin1(forwarded)).isNull())
        return QString::fromLatin1(forwarded);
    return peer.toString();
}

QByteArray MethodName(const QHttpServerRequest& request) {
    const char* name = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(
        static_cast<int>(request.method()));
    // The enum key "Get" becomes "GET"; a value with no single key gives a null name, and so
    // "OTHER".
    return name ? QByteArray(name).toUpper() : QByteArrayLiteral("OTHER");
}

QHttpServerResponse Html(const QString& page, Status status) {
    QHttpServerResponse response(QByteArrayLiteral("text/html; charset=utf-8"), page.toUtf8(),
                                 status);
    response.addHeader("Cache-Control", "no-store");
    return response;
}

QHttpServerResponse Redirect(const QString& location) {
    // 303 See Other makes the browser follow with a GET, so reloading does not repeat a form post.
    QHttpServerResponse response(Status::SeeOther);
    response.addHeader("Location", location.toUtf8());
    return response;
}

QHttpServerResponse Refusal(Status status, const QString& text) {
    QString title;
    switch (status) {
    case Status::BadRequest:
        title = QStringLiteral("Bad request");
        break;
    case Status::Forbidden:
        title = QStringLiteral("Forbidden");
        break;
    case Status::NotFound:
        title = QStringLiteral("Not found");
        break;
    case Status::PayloadTooLarge:
        title = QStringLiteral("Too large");
        break;
    case Status::UnsupportedMediaType:
        title = QStringLiteral("Not a JPEG picture");
        break;
    case Status::TooManyRequests:
        title = QStringLiteral("Too many attempts");
        break;
    default:
        title = QStringLiteral("Server error");
        break;
    }
    return Html(MessagePage(title, text), status);
}

} // namespace ovsite
