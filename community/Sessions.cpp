#include "Sessions.h"

#include "Database.h"
#include "Secrets.h"

#include <QSqlQuery>

namespace ovsite {

namespace {
constexpr int kTokenBytes = 32;
} // namespace

const QByteArray Sessions::kCookieName = QByteArrayLiteral("ov_session");

QString Sessions::Start(const QString& member, qint64 now) const {
    const QString token = RandomHex(kTokenBytes);
    db_.Run(QStringLiteral("DELETE FROM sessions WHERE expires_at < ?"), {now});
    db_.Run(
        QStringLiteral("INSERT INTO sessions (token_hash, member, expires_at) VALUES (?, ?, ?)"),
        {DigestHex(token), member, now + kLifetimeSeconds});
    return token;
}

std::optional<QString> Sessions::MemberOf(const QString& token, qint64 now) const {
    if (token.isEmpty())
        return std::nullopt;
    QSqlQuery query = db_.Run(
        QStringLiteral("SELECT member FROM sessions WHERE token_hash = ? AND expires_at > ?"),
        {DigestHex(token), now});
    if (!query.next())
        return std::nullopt;
    return query.value(0).toString();
}

void Sessions::End(const QString& token) const {
    db_.Run(QStringLiteral("DELETE FROM sessions WHERE token_hash = ?"), {DigestHex(token)});
}

void Sessions::EndOthers(const QString& member, const QString& keepToken) const {
    db_.Run(QStringLiteral("DELETE FROM sessions WHERE member = ? AND token_hash <> ?"),
            {member, DigestHex(keepToken)});
}

QByteArray Sessions::Cookie(const QString& token) {
    return kCookieName + '=' + token.toLatin1() +
           "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" + QByteArray::number(kLifetimeSeconds);
}

QByteArray Sessions::ClearingCookie() {
    return kCookieName + "=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0";
}

} // namespace ovsite
