/*
 * Decides each request's viewer and administrator access from the passwords in force, keeping one
 * token store per password and one wrong-password budget for both. Check hands each offered
 * credential to Proves, which renews a token, issues a new one or counts a failure; any token
 * Proves hands back becomes a "Set-Cookie" line.
 */
#include "server/AccessGate.h"

#include "server/HttpRequest.h"

#include <cstdio>

namespace ov {

AccessGate::Result AccessGate::Check(const RequestValues& request, const Passwords& passwords,
                                     const QString& peer, const std::function<QDateTime()>& now) {
    // Comparing with the passwords of the previous call drops every token issued under an old
    // password, so a changed password ends the sessions it opened.
    if (passwords.view != seen_.view)
        viewerTokens_.Clear();
    if (passwords.admin != seen_.admin)
        adminTokens_.Clear();
    seen_ = passwords;

    Result result;
    QByteArray viewerToken;
    QByteArray adminToken;
    const bool offered = (!passwords.view.isEmpty() && !request.VP.isEmpty()) ||
                         (!passwords.admin.isEmpty() && !request.AP.isEmpty());
    // The clock is read only when some credential could be checked; the invalid moment and the 0
    // are never used, because Proves returns at once on an empty offer.
    const QDateTime moment = offered ? now() : QDateTime();
    const qint64 now_ms = offered ? moment.toMSecsSinceEpoch() : 0;

    result.access.viewer =
        passwords.view.isEmpty() || Proves({request.VP, request.VPPosted}, passwords.view,
                                           viewerTokens_, peer, now_ms, viewerToken);
    result.access.administrator = passwords.admin.isEmpty()
                                      ? IsLoopbackAddress(peer)
                                      : Proves({request.AP, request.APPosted}, passwords.admin,
                                               adminTokens_, peer, now_ms, adminToken);
    if (!viewerToken.isEmpty() || !adminToken.isEmpty())
        // Cookies expire a day after the local time of the response.
        result.cookieHeaders = CookieHeaders(viewerToken, adminToken, moment.toLocalTime());
    return result;
}

bool AccessGate::Proves(const Offer& offer, const QString& password, SessionTokens& tokens,
                        const QString& peer, qint64 now_ms, QByteArray& token) {
    if (offer.value.isEmpty())
        return false;
    if (SessionTokens::LooksLikeToken(offer.value)) {
        if (tokens.Renew(offer.value, now_ms)) {
            token = offer.value;
            return true;
        }
        // A cookie's token that is no longer good (a restart, a changed password) is no
        // password guessed: it is neither compared nor counted.
        if (!offer.posted)
            return false;
    }
    // A locked-out peer fails without any comparison, so even the right password gets no token
    // until the lock ends.
    if (budget_.Locked(peer, now_ms))
        return false;
    if (PasswordMatches(QString::fromUtf8(offer.value), password)) {
        token = tokens.Issue(now_ms);
        return true;
    }
    if (budget_.CountWrong(peer, now_ms))
        std::fprintf(stderr,
                     "Web server: %d wrong passwords from %s within %lld minutes; its passwords "
                     "are not checked for the next %lld minutes.\n",
                     PasswordBudget::kMaxWrong, qPrintable(peer),
                     PasswordBudget::kWindow_ms / 60000, PasswordBudget::kLockOut_ms / 60000);
    return false;
}

} // namespace ov
