// The member's own pages: sign-up, settings (renewing the upload folder, changing the password)
// and log-out. Every post must carry the visitor's form token.

#include "Http.h"
#include "Pages.h"
#include "Site.h"

#include <QHttpServer>

#include <functional>

namespace ovsite {

namespace {

// FullyDecoded returns the field with every percent escape decoded, including the spaces FormOf
// turned into %20.
QString Field(const QUrlQuery& form, const QString& name) {
    return form.queryItemValue(name, QUrl::FullyDecoded);
}

// Answered with 403 whenever the form token does not match the cookie.
QHttpServerResponse FormExpired() {
    return Refusal(Status::Forbidden, QStringLiteral("The form has expired; load it again."));
}

QHttpServerResponse SignUp(const QHttpServerRequest& request, const Site& site) {
    const Visitor visitor = Visitor::Of(request, site);
    const QUrlQuery form = FormOf(request);
    // The token is checked first, so nothing is read or written for a post without a genuine form.
    if (!visitor.Genuine(form))
        return FormExpired();
    // The name is trimmed, but the password is passed as typed, so its spaces count toward the
    // length rule.
    const QString name = Field(form, QStringLiteral("name")).trimmed();
    const qint64 now = Site::Now();
    switch (site.accounts.SignUp(name, Field(form, QStringLiteral("password")), now)) {
    case Accounts::Outcome::Done: {
        // To the log-in page, which now carries the folder: inside the program, that signs in.
        QHttpServerResponse response = Redirect(QStringLiteral("/WebCamLoginForm.asp"));
        // A session starts at once, so the new member arrives signed in.
        response.addHeader("Set-Cookie", Sessions::Cookie(site.sessions.Start(name, now)));
        return response;
    }
    case Accounts::Outcome::BadName:
        return Html(SignUpPage(visitor.csrf, QStringLiteral("That user name is not allowed.")),
                    Status::BadRequest);
    case Accounts::Outcome::ShortPassword:
        return Html(
            SignUpPage(visitor.csrf, QStringLiteral("The password needs at least 10 characters.")),
            Status::BadRequest);
    case Accounts::Outcome::Taken:
        return Html(SignUpPage(visitor.csrf, QStringLiteral("That user name is taken.")),
                    Status::Conflict);
    // Covers Failed; SignUp as shown never returns WrongPassword.
    default:
        return Refusal(Status::InternalServerError, QStringLiteral("Sign-up failed; try again."));
    }
}

QHttpServerResponse Settings(const Visitor& visitor, const Site& site, const QString& message,
                             Status status = Status::Ok) {
    // Dereferences visitor.member, so callers must first check that the visitor is signed in; the
    // folder is read fresh, so a renewed one shows at once.
    return Html(
        SettingsPage(*visitor.member, site.accounts.Folder(*visitor.member), visitor.csrf, message),
        status);
}

QHttpServerResponse ChangePassword(const Visitor& visitor, const QUrlQuery& form,
                                   const Site& site) {
    switch (site.accounts.ChangePassword(*visitor.member, Field(form, QStringLiteral("current")),
                                         Field(form, QStringLiteral("password")))) {
    case Accounts::Outcome::Done:
        // The member's other sessions end, and only the one that made the change stays.
        site.sessions.EndOthers(*visitor.member, visitor.sessionToken);
        return Settings(visitor, site, QStringLiteral("Password changed."));
    case Accounts::Outcome::WrongPassword:
        return Settings(visitor, site, QStringLiteral("The current password is wrong."),
                        Status::Forbidden);
    case Accounts::Outcome::ShortPassword:
        return Settings(visitor, site, QStringLiteral("The password needs at least 10 characters."),
                        Status::BadRequest);
    default:
        return Refusal(Status::InternalServerError,
                       QStringLiteral("The password was not changed."));
    }
}

// A post of a signed-in member with a genuine form.
using MemberPost = std::function<QHttpServerResponse(const Visitor&, const QUrlQuery&)>;

// Wraps a member post in the checks all of them share; site is captured by reference and must
// outlive the server's routes.
auto ForMember(const Site& site, MemberPost post) {
    return [&site, post](const QHttpServerRequest& request) {
        const Visitor visitor = Visitor::Of(request, site);
        const QUrlQuery form = FormOf(request);
        // The token is checked before membership, so a signed-out visitor with a stale form gets
        // the expired-form refusal, not a redirect.
        if (!visitor.Genuine(form))
            return FormExpired();
        if (!visitor.member)
            return Redirect(QStringLiteral("/WebCamLoginForm.asp"));
        return post(visitor, form);
    };
}

} // namespace

void AddMemberRoutes(QHttpServer& server, const Site& site) {
    server.route(QStringLiteral("/signup"), QHttpServerRequest::Method::Get,
                 [&site](const QHttpServerRequest& request) {
                     const Visitor visitor = Visitor::Of(request, site);
                     return visitor.Attach(Html(SignUpPage(visitor.csrf, {})));
                 });
    // The token check for this post happens inside SignUp, not ForMember, since a visitor signing
    // up has no session.
    server.route(QStringLiteral("/signup"), QHttpServerRequest::Method::Post,
                 [&site](const QHttpServerRequest& request) { return SignUp(request, site); });
    server.route(QStringLiteral("/settings"), QHttpServerRequest::Method::Get,
                 [&site](const QHttpServerRequest& request) {
                     const Visitor visitor = Visitor::Of(request, site);
                     // Visitors without a session go to the log-in page instead.
                     if (!visitor.member)
                         return Redirect(QStringLiteral("/WebCamLoginForm.asp"));
                     return visitor.Attach(Settings(visitor, site, {}));
                 });
    server.route(QStringLiteral("/settings/folder"), QHttpServerRequest::Method::Post,
                 ForMember(site, [&site](const Visitor& visitor, const QUrlQuery&) {
                     // The returned folder is not used; Settings reads the folder again for the
                     // page.
                     site.accounts.RenewFolder(*visitor.member);
                     return Settings(visitor, site,
                                     QStringLiteral("New upload folder: log in again in the "
                                                    "program."));
                 }));
    server.route(QStringLiteral("/settings/password"), QHttpServerRequest::Method::Post,
                 ForMember(site, [&site](const Visitor& visitor, const QUrlQuery& form) {
                     return ChangePassword(visitor, form, site);
                 }));
    server.route(QStringLiteral("/logout"), QHttpServerRequest::Method::Post,
                 [&site](const QHttpServerRequest& request) {
                     const Visitor visitor = Visitor::Of(request, site);
                     // A log-out post needs a genuine token too, so another site cannot sign the
                     // visitor out.
                     if (!visitor.Genuine(FormOf(request)))
                         return FormExpired();
                     // The session is ended on the server before the browser is told to drop its
                     // cookie.
                     site.sessions.End(visitor.sessionToken);
                     QHttpServerResponse response =
                         Redirect(QStringLiteral("/WebCamLoginForm.asp"));
                     response.addHeader("Set-Cookie", Sessions::ClearingCookie());
                     return response;
                 });
}

} // namespace ovsite
