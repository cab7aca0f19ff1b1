// ov-community: the community site. Reads its configuration, opens its database and picture
// folder, and serves its pages until it is stopped.

#include "SiteConfig.h"

#include <QCoreApplication>
#include <QHttpServer>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ov-community"));
    QCoreApplication::setApplicationVersion(ovsite::SiteVersion());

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

    QHttpServer server;
    server.route(QStringLiteral("/"), [] { return QStringLiteral("ov-community"); });
    const quint16 port = server.listen(config.address, config.port);
    if (port == 0) {
        qCritical("cannot listen on %s:%u", qPrintable(config.address.toString()), config.port);
        return 1;
    }
    std::printf("Listening on http://%s:%u/\n", qPrintable(config.address.toString()), port);
    std::fflush(stdout);
    return QCoreApplication::exec();
}
