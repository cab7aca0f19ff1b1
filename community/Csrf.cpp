/*
 * Issues and checks the double-submitted form token: TokenFor keeps a well-formed cookie or makes
 * a new one, Cookie sets it, and Accepts compares the cookie with a form field.
 */
#include "Csrf.h"

#include "Secrets.h"

#include <QRegularExpression>

namespace ovsite::csrf {

namespace {

constexpr int kTokenBytes = 24;

bool IsOurs(const QString& value) {
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{48}$"));
    return shape.match(value).hasMatch();
}

} // namespace

QString TokenFor(const QString& cookieValue) {
    return IsOurs(cookieValue) ? cookieValue : RandomHex(kTokenBytes);
}

bool IsNew(const QString& cookieValue, const QString& token) {
    return cookieValue != token;
}

QByteArray Cookie(const QString& token) {
    return kCookieName + '=' + token.toLatin1() + "; Path=/; HttpOnly; SameSite=Lax";
}

bool Accepts(const QString& cookieValue, const QString& fieldValue) {
    // A post without a well-formed cookie is refused, whatever its field holds.
    return IsOurs(cookieValue) && SameSecret(cookieValue, fieldValue);
}

} // namespace ovsite::csrf
