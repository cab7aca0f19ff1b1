#pragma once

// How the site is run: where it listens, its data folder and its database. Read from an INI
// file (--config FILE, section [site]: listen, data, database) and the command line, which wins.

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace ovsite {

struct SiteConfig {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8090; // 0: any free port, printed once listening
    QString dataFolder;  // pictures/ and, with SQLite, community.sqlite
    // Empty: SQLite in the data folder. Otherwise postgresql://user:password@host:port/name
    // (host may be a socket folder given as ?host=/path).
    QString database;
};

// What the command line asks for: run with a configuration, or end at once (help, version, bad
// use) printing message, with exitCode.
struct ConfigOutcome {
    bool run = false;
    int exitCode = 0;
    QString message;
    SiteConfig config;
};

// arguments without the program name. defaultDataFolder is used when neither the file nor the
// command line names one.
ConfigOutcome ParseSiteConfig(const QStringList& arguments, const QString& defaultDataFolder);

// The version the site reports.
QString SiteVersion();

} // namespace ovsite
