// The pages the program itself loads: the log-in page of its community panel, the upload of
// each frame tick, and its watchers panel.

#include "Http.h"
#include "Pages.h"
#include "Site.h"
#include "UploadParser.h"

#include <QHttpServer>

namespace ovsite {

namespace {

const QString kLoginPath = QStringLiteral("/WebCamLoginForm.asp");

LoginView ViewFor(const Visitor& visitor, const Site& site, const QString& message = {}) {
    LoginView view{visitor.csrf, visitor.member, {}, message};
    if (visitor.member)
        view.folder = site.accounts.Folder(*visitor.member);
    return view;
}

QHttpServerResponse LogIn(const QHttpServerRequest& request, const Site& site) {
    const Visitor visitor = Visitor::Of(request, site);
    const QUrlQuery form = FormOf(request);
    if (!visitor.Genuine(form))
        return Refusal(Status::Forbidden, QStringLiteral("The form has expired; load it again."));
    const QString name = form.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded).trimmed();
    const QString password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    const qint64 now = Site::Now();
    if (!site.budget.Allows(visitor.address, name, now))
        return Html(
            LoginPage(ViewFor(visitor, site,
                              QStringLiteral("Too many wrong passwords; try again later."))),
            Status::TooManyRequests);
    if (!site.accounts.CheckPassword(name, password)) {
        site.budget.Spend(visitor.address, name, now);
        return Html(
            LoginPage(ViewFor(visitor, site, QStringLiteral("Wrong user name or password."))));
    }
    site.budget.Forgive(name);
    QHttpServerResponse response = Redirect(
        request.url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded));
    response.addHeader("Set-Cookie", Sessions::Cookie(site.sessions.Start(name, now)));
    return response;
}

// The WCR value: the community page (1) or the member's own page (0, also when none is given).
std::optional<int> RoomOf(const QString& value) {
    if (value.isEmpty() || value == QLatin1String("0"))
        return 0;
    if (value == QLatin1String("1"))
        return 1;
    return std::nullopt;
}

QHttpServerResponse TakeUpload(const QHttpServerRequest& request, const Site& site) {
    const QUrlQuery query = request.query();
    if (HeaderValue(request, "Content-Length").toLongLong() > kMaxUploadBytes)
        return Refusal(Status::PayloadTooLarge, QStringLiteral("The picture is too large."));
    const std::optional<int> room = RoomOf(query.queryItemValue(QStringLiteral("WCR")));
    if (!room)
        return Refusal(Status::BadRequest, QStringLiteral("WCR is 0 or 1."));
    const std::optional<QString> member =
        site.accounts.MemberOfFolder(query.queryItemValue(QStringLiteral("VF")));
    if (!member)
        return Refusal(Status::NotFound, QStringLiteral("No such upload folder; log in again."));

    const auto parsed = ParseUpload(HeaderValue(request, "Content-Type"), request.body());
    if (const UploadFault* fault = std::get_if<UploadFault>(&parsed)) {
        switch (*fault) {
        case UploadFault::TooLarge:
            return Refusal(Status::PayloadTooLarge, QStringLiteral("The picture is too large."));
        case UploadFault::NotJpeg:
            return Refusal(Status::UnsupportedMediaType,
                           QStringLiteral("The picture is not a JPEG file."));
        case UploadFault::Malformed:
            break;
        }
        return Refusal(Status::BadRequest, QStringLiteral("The upload is malformed."));
    }
    const Upload& upload = std::get<Upload>(parsed);
    const qint64 seq = site.cameras.NextNumber(*member);
    QString error;
    if (seq <= 0 || !site.pictures.Store(*member, seq, upload.picture, &error)) {
        qWarning("upload of %s not stored: %s", qPrintable(*member),
                 qPrintable(seq <= 0 ? QStringLiteral("no picture number") : error));
        return Refusal(Status::InternalServerError, QStringLiteral("The picture was not stored."));
    }
    site.cameras.Publish(*member, seq, *room, Site::Now());
    return Html(QStringLiteral("OK"));
}

} // namespace

void AddProgramRoutes(QHttpServer& server, const Site& site) {
    server.route(kLoginPath, QHttpServerRequest::Method::Get,
                 [&site](const QHttpServerRequest& request) {
                     const Visitor visitor = Visitor::Of(request, site);
                     return visitor.Attach(Html(LoginPage(ViewFor(visitor, site))));
                 });
    server.route(kLoginPath, QHttpServerRequest::Method::Post,
                 [&site](const QHttpServerRequest& request) { return LogIn(request, site); });
    server.route(QStringLiteral("/WebCamUpload.asp"), QHttpServerRequest::Method::Post,
                 [&site](const QHttpServerRequest& request) { return TakeUpload(request, site); });
    server.route(
        QStringLiteral("/WebCamWhosWatching.asp"), QHttpServerRequest::Method::Get,
        [&site](const QHttpServerRequest& request) {
            const Visitor visitor = Visitor::Of(request, site);
            const Watchers watchers =
                visitor.member ? site.watchers.For(*visitor.member, Site::Now()) : Watchers{};
            return Html(WatchersPage(visitor.member, watchers,
                                     request.query().queryItemValue(QStringLiteral("WCR"))));
        });
}

} // namespace ovsite
