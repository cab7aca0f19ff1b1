#include "SiteConfig.h"

#include <QFileInfo>
#include <QSettings>

namespace ovsite {

namespace {

constexpr int kBadUse = 2;

const char* const kUsage =
    "Usage: ov-community [--config FILE] [--listen HOST:PORT] [--data DIR] [--database URL]\n"
    "\n"
    "  --config FILE      INI file; its [site] section may set listen, data and database\n"
    "  --listen HOST:PORT address to listen on (default 127.0.0.1:8090; port 0 = any free)\n"
    "  --data DIR         data folder: pictures/ and, with SQLite, community.sqlite\n"
    "  --database URL     postgresql://user:password@host:port/name[?host=/socket/dir]\n"
    "                     (default: SQLite in the data folder)\n"
    "  --help             this text\n"
    "  --version          the version\n";

ConfigOutcome BadUse(const QString& why) {
    return {false,
            kBadUse,
            QStringLiteral("ov-community: ") + why + QStringLiteral("\n\n") +
                QString::fromLatin1(kUsage),
            {}};
}

// "host:port", "[v6]:port" or ":port".
bool SetListen(const QString& text, SiteConfig& config) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    QString host = text.left(colon);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535)
        return false;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    QHostAddress address = host.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(host);
    if (host == QLatin1String("localhost"))
        address = QHostAddress::LocalHost;
    if (address.isNull())
        return false;
    config.address = address;
    config.port = static_cast<quint16>(port);
    return true;
}

bool IsDatabaseUrl(const QString& text) {
    return text.isEmpty() || text.startsWith(QLatin1String("postgresql://")) ||
           text.startsWith(QLatin1String("postgres://"));
}

} // namespace

QString SiteVersion() {
    return QStringLiteral(OV_COMMUNITY_VERSION);
}

ConfigOutcome ParseSiteConfig(const QStringList& arguments, const QString& defaultDataFolder) {
    QString listen;
    QString data;
    QString database;
    bool databaseGiven = false;
    QString configFile;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (option == QLatin1String("--help"))
            return {false, 0, QString::fromLatin1(kUsage), {}};
        if (option == QLatin1String("--version"))
            return {
                false, 0, QStringLiteral("ov-community ") + SiteVersion() + QLatin1Char('\n'), {}};
        const qsizetype equals = option.indexOf(QLatin1Char('='));
        const QString name = equals > 0 ? option.left(equals) : option;
        QString* target = name == QLatin1String("--listen")     ? &listen
                          : name == QLatin1String("--data")     ? &data
                          : name == QLatin1String("--database") ? &database
                          : name == QLatin1String("--config")   ? &configFile
                                                                : nullptr;
        if (!target)
            return BadUse(QStringLiteral("unknown option %1").arg(option));
        if (equals > 0)
            *target = option.mid(equals + 1);
        else if (i + 1 < arguments.size())
            *target = arguments[++i];
        else
            return BadUse(QStringLiteral("%1 needs a value").arg(option));
        databaseGiven = databaseGiven || target == &database;
    }

    SiteConfig config;
    if (!configFile.isEmpty()) {
        if (!QFileInfo(configFile).isReadable())
            return BadUse(QStringLiteral("cannot read %1").arg(configFile));
        QSettings ini(configFile, QSettings::IniFormat);
        if (ini.status() != QSettings::NoError)
            return BadUse(QStringLiteral("%1 is not an INI file").arg(configFile));
        ini.beginGroup(QStringLiteral("site"));
        if (listen.isEmpty())
            listen = ini.value(QStringLiteral("listen")).toString();
        if (data.isEmpty())
            data = ini.value(QStringLiteral("data")).toString();
        if (!databaseGiven)
            database = ini.value(QStringLiteral("database")).toString();
    }
    if (!listen.isEmpty() && !SetListen(listen, config))
        return BadUse(QStringLiteral("--listen wants HOST:PORT, not \"%1\"").arg(listen));
    if (!IsDatabaseUrl(database))
        return BadUse(
            QStringLiteral("--database wants postgresql://..., not \"%1\"").arg(database));
    config.database = database;
    config.dataFolder = data.isEmpty() ? defaultDataFolder : data;
    if (config.dataFolder.isEmpty())
        return BadUse(QStringLiteral("no data folder"));
    return {true, 0, {}, config};
}

} // namespace ovsite
