#pragma once

// Forms are protected by a double-submitted token: a random value in a SameSite=Lax cookie that
// every form repeats in a hidden field. A post from another site cannot read the cookie, so it
// cannot repeat it.

#include <QByteArray>
#include <QString>

namespace ovsite {

namespace csrf {

inline const QByteArray kCookieName = QByteArrayLiteral("ov_csrf");
inline const QString kFieldName = QStringLiteral("csrf");

// The visitor's token: the cookie's when it is one of ours, else a new one (to be set with
// Cookie()).
QString TokenFor(const QString& cookieValue);
// Whether the token is new, so that the reply must set it.
bool IsNew(const QString& cookieValue, const QString& token);
QByteArray Cookie(const QString& token);
// A post is accepted only when its field repeats the cookie.
bool Accepts(const QString& cookieValue, const QString& fieldValue);

} // namespace csrf

} // namespace ovsite
