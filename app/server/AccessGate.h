#pragma once

// What the browser behind one request has proven: a password, posted or offered as a cookie's
// value, or a session token that the server gave for it earlier. A right password is answered
// with a new token; a good token is renewed; a wrong password counts against the peer's budget
// (PasswordBudget), and a peer out of budget has no password checked at all. Tokens that belong
// to a password are forgotten as soon as that password changes. Without an administrator
// password only this computer is administrator.

#include "server/AccessRules.h"
#include "server/PasswordBudget.h"
#include "server/SessionTokens.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace ov {

struct RequestValues;

class AccessGate {
public:
    struct Result {
        Access access;
        QByteArray cookieHeaders; // the tokens' "Set-Cookie" lines, or empty
    };

    // `now` (asked only when a credential is offered) is the server's clock.
    Result Check(const RequestValues& request, const Passwords& passwords, const QString& peer,
                 const std::function<QDateTime()>& now);

private:
    struct Offer {
        const QByteArray& value;
        bool posted;
    };
    // Whether the offer proves `password`; `token` receives the token to send back, if any.
    bool Proves(const Offer& offer, const QString& password, SessionTokens& tokens,
                const QString& peer, qint64 now_ms, QByteArray& token);

    SessionTokens viewerTokens_;
    SessionTokens adminTokens_;
    PasswordBudget budget_;
    Passwords seen_; // the passwords the tokens were given for
};

} // namespace ov
