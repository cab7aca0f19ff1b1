#pragma once

// Signed-in visitors: a random token in an HttpOnly, SameSite=Lax cookie; the database keeps
// only its digest, with an expiry, so that any site process recognises it.

#include <QByteArray>
#include <QString>

#include <optional>

namespace ovsite {

class Database;

class Sessions {
public:
    static constexpr qint64 kLifetimeSeconds = 30 * 24 * 3600;
    static const QByteArray kCookieName;

    explicit Sessions(const Database& db) : db_(db) {}

    // A new session for member; returns its token.
    QString Start(const QString& member, qint64 now) const;
    // The member of a token that has not expired.
    std::optional<QString> MemberOf(const QString& token, qint64 now) const;
    void End(const QString& token) const;
    // Ends every session of member but the one of keepToken (after a password change).
    void EndOthers(const QString& member, const QString& keepToken) const;

    // Set-Cookie values that hand out and take back a token.
    static QByteArray Cookie(const QString& token);
    static QByteArray ClearingCookie();

private:
    const Database& db_;
};

} // namespace ovsite
