// How the site's options and INI file become its configuration, and which uses are refused.
#include "SiteConfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ovsite::ConfigOutcome;
using ovsite::ParseSiteConfig;

// Every test parses against the same default data folder, so the defaults test can compare it by
// value.
ConfigOutcome Parse(const QStringList& arguments) {
    return ParseSiteConfig(arguments, QStringLiteral("/default/data"));
}

TEST(SiteConfig, OptionsSetWhatTheyName) {
    // The options mix the two spellings, "--data=value" and "--listen value", and the address is
    // split into the host address and the port.
    const ConfigOutcome outcome =
        Parse({QStringLiteral("--listen"), QStringLiteral("0.0.0.0:9000"),
               QStringLiteral("--data=/srv/site"), QStringLiteral("--database"),
               QStringLiteral("postgresql://u:p@db:5432/site")});
    ASSERT_TRUE(outcome.run) << outcome.message.toStdString();
    EXPECT_EQ(outcome.config.address, QHostAddress(QStringLiteral("0.0.0.0")));
    EXPECT_EQ(outcome.config.port, 9000);
    EXPECT_EQ(outcome.config.dataFolder, QStringLiteral("/srv/site"));
    EXPECT_EQ(outcome.config.database, QStringLiteral("postgresql://u:p@db:5432/site"));
}

// With no arguments, the configuration listens on loopback port 8090 in the default folder, and
// the empty database means SQLite.
TEST(SiteConfig, DefaultsAreLoopbackPort8090SqliteAndTheDefaultFolder) {
    const ConfigOutcome outcome = Parse({});
    ASSERT_TRUE(outcome.run);
    EXPECT_EQ(outcome.config.address, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(outcome.config.port, 8090);
    EXPECT_EQ(outcome.config.dataFolder, QStringLiteral("/default/data"));
    EXPECT_TRUE(outcome.config.database.isEmpty());
}

// The INI file's [site] section sets all three values. Only --data is also given on the command
// line, so the port (7000) and the database come from the file, while the folder is /cli.
TEST(SiteConfig, TheIniFileIsReadAndTheCommandLineWins) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("site.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[site]\nlisten=127.0.0.1:7000\ndata=/from/ini\n"
               "database=postgresql://a@b/c\n");
    file.close();
    const ConfigOutcome outcome =
        Parse({QStringLiteral("--config"), ini, QStringLiteral("--data"), QStringLiteral("/cli")});
    ASSERT_TRUE(outcome.run) << outcome.message.toStdString();
    EXPECT_EQ(outcome.config.port, 7000);
    EXPECT_EQ(outcome.config.dataFolder, QStringLiteral("/cli"));
    EXPECT_EQ(outcome.config.database, QStringLiteral("postgresql://a@b/c"));
}

// Help and version do not run the site: each ends with exit code 0 and a message to print.
TEST(SiteConfig, HelpAndVersionEndWithSuccess) {
    for (const char* option : {"--help", "--version"}) {
        const ConfigOutcome outcome = Parse({QString::fromLatin1(option)});
        EXPECT_FALSE(outcome.run) << option;
        EXPECT_EQ(outcome.exitCode, 0) << option;
        EXPECT_FALSE(outcome.message.isEmpty()) << option;
    }
}

// Each bad use stops the run with exit code 2 and a message that contains the usage text. The
// cases are an unknown option, --data without a value, an address with no port, port 70000 (above
// 65535), a host that is not an address, an unsupported database scheme and a missing config file.
TEST(SiteConfig, BadUseEndsWithTwo) {
    const QList<QStringList> cases = {
        {QStringLiteral("--bogus")},
        {QStringLiteral("--data")},
        {QStringLiteral("--listen"), QStringLiteral("nowhere")},
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:70000")},
        {QStringLiteral("--listen"), QStringLiteral("not an address:80")},
        {QStringLiteral("--database"), QStringLiteral("mysql://x/y")},
        {QStringLiteral("--config"), QStringLiteral("/no/such/file.ini")},
    };
    for (const QStringList& arguments : cases) {
        const ConfigOutcome outcome = Parse(arguments);
        EXPECT_FALSE(outcome.run) << arguments.join(' ').toStdString();
        EXPECT_EQ(outcome.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("Usage")))
            << arguments.join(' ').toStdString();
    }
}

} // namespace
