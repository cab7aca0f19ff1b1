// ov-community: the community site. Reads its configuration, opens its database and picture
// folder, and serves its pages until it is stopped.

#include "Http.h"
#include "SiteListener.h"
#include "Secrets.h"
#include "Site.h"
#include "SiteConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QHttpServer>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ov-community"));
    QCoreApplication::setApplicationVersion(ovsite::SiteVersion());
    qSetMessagePattern(QStringLiteral(
        "%{time yyyy-MM-ddTHH:mm:ss.zzz} "
        "%{if-info}info%{endif}%{if-warning}warning%{endif}%{if-critical}error%{endif}"
        "%{if-debug}debug%{endif}%{if-fatal}fatal%{endif} %{message}"));

    const QString defaultData =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/ov-community");
    const ovsite::ConfigOutcome outcome =
        ovsite::ParseSiteConfig(QCoreApplication::arguments().mid(1), defaultData);
    if (!outcome.run) {
        QTextStream(outcome.exitCode == 0 ? stdout : stderr) << outcome.message;
        return outcome.exitCode;
    }
    const ovsite::SiteConfig& config = outcome.config;
    if (!ovsite::InitSecrets()) {
        qCritical("libsodium cannot start (no random source?)");
        return 1;
    }
    const QString picturesFolder = QDir(config.dataFolder).filePath(QStringLiteral("pictures"));
    if (!QDir().mkpath(picturesFolder)) {
        qCritical("cannot create the picture folder %s", qPrintable(picturesFolder));
        return 1;
    }
    QString error;
    std::optional<ovsite::Database> database =
        ovsite::Database::Open(config.database, config.dataFolder, &error);
    if (!database) {
        qCritical("%s", qPrintable(error));
        return 1;
    }
    const auto site = std::make_unique<ovsite::Site>(std::move(*database), picturesFolder);

    QHttpServer server;
    ovsite::AddProgramRoutes(server, *site);
    ovsite::AddMemberRoutes(server, *site);
    ovsite::AddViewerRoutes(server, *site);
    server.afterRequest([](QHttpServerResponse&& response, const QHttpServerRequest& request) {
        response.addHeader("X-Content-Type-Options", "nosniff");
        // The path only: the upload's query carries the member's secret folder.
        qInfo("%s %s %s %d %lld", qPrintable(ovsite::ClientAddress(request)),
              ovsite::MethodName(request).constData(),
              request.url().path(QUrl::FullyEncoded).toLatin1().constData(),
              static_cast<int>(response.statusCode()),
              static_cast<long long>(response.data().size()));
        return std::move(response);
    });
    ovsite::SiteListener listener;
    if (!listener.listen(config.address, config.port)) {
        qCritical("cannot listen on %s port %u: %s", qPrintable(config.address.toString()),
                  config.port, qPrintable(listener.errorString()));
        return 1;
    }
    server.bind(&listener);
    const quint16 port = listener.serverPort();
    const QString host = config.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + config.address.toString() + QLatin1Char(']')
                             : config.address.toString();
    std::printf("Listening on http://%s:%u/\n", qPrintable(host), port);
    std::fflush(stdout);
    return QCoreApplication::exec();
}
