// What viewers see: the community page, a member's camera page and the live picture, which
// counts its watchers.

#include "Http.h"
#include "Pages.h"
#include "Site.h"

#include <QDateTime>
#include <QHttpServer>
#include <QLocale>

namespace ovsite {

namespace {

QByteArray HttpDate(qint64 seconds) {
    return QLocale::c()
        .toString(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC),
                  QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

QHttpServerResponse Picture(const QString& name, const QHttpServerRequest& request,
                            const Site& site) {
    const std::optional<Camera> camera = site.cameras.Find(name);
    const QByteArray jpeg = camera && camera->shownSeq > 0
                                ? site.pictures.Read(camera->name, camera->shownSeq)
                                : QByteArray();
    if (jpeg.isEmpty())
        return Refusal(Status::NotFound, QStringLiteral("No picture."));
    site.watchers.Count(camera->name, ClientAddress(request), Site::Now());
    QHttpServerResponse response(QByteArrayLiteral("image/jpeg"), jpeg);
    response.addHeader("Cache-Control", "max-age=1");
    response.addHeader("ETag", '"' + QByteArray::number(camera->shownSeq) + '"');
    response.addHeader("Last-Modified", HttpDate(camera->lastUploadAt));
    return response;
}

} // namespace

void AddViewerRoutes(QHttpServer& server, const Site& site) {
    server.route(QStringLiteral("/"), QHttpServerRequest::Method::Get, [&site] {
        return Html(CommunityPage(site.cameras.OnCommunityPage(Site::Now())));
    });
    server.route(QStringLiteral("/cam/<arg>"), QHttpServerRequest::Method::Get,
                 [&site](const QString& name) {
                     const std::optional<Camera> camera = site.cameras.Find(name);
                     if (!camera)
                         return Refusal(Status::NotFound, QStringLiteral("No such camera."));
                     return Html(CameraPage(*camera));
                 });
    server.route(QStringLiteral("/cam/<arg>/picture.jpg"), QHttpServerRequest::Method::Get,
                 [&site](const QString& name, const QHttpServerRequest& request) {
                     return Picture(name, request, site);
                 });
}

} // namespace ovsite
