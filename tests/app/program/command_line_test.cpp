// The real program's command line and the lines it writes to standard error when nobody is at
// the screen: the addresses it serves under, and a port it cannot listen on.
#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>

namespace {

QProcessEnvironment HeadlessEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A session's own runtime folder, as a login gives it (else Qt says it made one).
    static QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("OV_WEBCAM_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

struct CommandCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* stdoutPattern; // a regular expression the whole output must match
    const char* stderrContains;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLine : public testing::TestWithParam<CommandCase> {};

// Answers without a window: nothing is created in the program folder.
TEST_P(CommandLine, AnswersAndExits) {
    const CommandCase& c = GetParam();
    QTemporaryDir home;
    QProcess program;
    program.setProcessEnvironment(HeadlessEnvironment(home.path()));
    program.start(QStringLiteral(OV_WEBCAM_EXE), c.arguments);
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exitCode);
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(QRegularExpression(
                    QRegularExpression::anchoredPattern(QString::fromLatin1(c.stdoutPattern)),
                    QRegularExpression::DotMatchesEverythingOption)
                    .match(out)
                    .hasMatch())
        << out.toStdString();
    EXPECT_TRUE(err.contains(QString::fromLatin1(c.stderrContains))) << err.toStdString();
    EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        CommandCase{"Version", {QStringLiteral("--version")}, 0, "Ov-WebCam 1\\.2\\.\\d+\\n", ""},
        CommandCase{"VersionShort", {QStringLiteral("-v")}, 0, "Ov-WebCam 1\\.2\\.\\d+\\n", ""},
        CommandCase{"Help",
                    {QStringLiteral("--help")},
                    0,
                    "Usage: .*--version.*--home <DIR>.*--headless.*--listen <ADDRESS>.*",
                    ""},
        CommandCase{"UnknownOption", {QStringLiteral("--bogus")}, 2, "", "Unknown option 'bogus'."},
        CommandCase{"UsageOnError", {QStringLiteral("--bogus")}, 2, "", "--home <DIR>"},
        CommandCase{"StrayArgument",
                    {QStringLiteral("picture.jpg")},
                    2,
                    "",
                    "Unexpected argument: picture.jpg"},
        CommandCase{"HomeWithoutFolder",
                    {QStringLiteral("--home")},
                    2,
                    "",
                    "Missing value after '--home'."},
        CommandCase{"ListenOnAName",
                    {QStringLiteral("--listen"), QStringLiteral("localhost")},
                    2,
                    "",
                    "Not an address to listen on: localhost"}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

void WriteSettings(const QString& folder, quint16 port) {
    QFile file(folder + QStringLiteral("/Orvanta WebCam.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The server starts with the program; the community site is a closed port of 127.0.0.1.
    file.write(QStringLiteral("Form1.chkAutoStartHTTPServerPrgLoad=1\r\n"
                              "Form1.txtHTTPServerPort=%1\r\n"
                              "Form1.txtCommunityHost=127.0.0.1:1\r\n")
                   .arg(port)
                   .toLatin1());
}

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

// Reads standard error until it holds `text` or the program ends; all of it read so far.
QString WaitForError(QProcess& program, const QString& text, int timeout_ms) {
    QString err;
    for (int waited = 0; waited < timeout_ms && !err.contains(text); waited += 100) {
        program.waitForReadyRead(100);
        err += QString::fromLocal8Bit(program.readAllStandardError());
    }
    return err;
}

void Stop(QProcess& program) {
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitCode(), 0);
}

// Both folders come from the command line or the environment alike.
class HeadlessStart : public testing::TestWithParam<bool> {};

TEST_P(HeadlessStart, PrintsEachAddressItServesUnder) {
    QTemporaryDir home;
    const quint16 port = FreePort();
    WriteSettings(home.path(), port);
    QProcess program;
    QProcessEnvironment env = HeadlessEnvironment(home.path());
    QStringList arguments;
    if (GetParam()) {
        env.remove(QStringLiteral("OV_WEBCAM_HOME"));
        arguments << QStringLiteral("--home") << home.path();
    }
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(OV_WEBCAM_EXE), arguments);
    const QString loopback = QStringLiteral("http://127.0.0.1:%1/\n").arg(port);
    const QString err = WaitForError(program, loopback, 20000);
    EXPECT_TRUE(err.contains(loopback)) << err.toStdString();
    // The embedded browser loads its pages meanwhile; its chatter stays off standard error.
    QThread::msleep(4000);
    Stop(program);
    const QString all = err + QString::fromLocal8Bit(program.readAllStandardError());
    // Nothing else on standard error: the addresses, and that nobody is there to be idle.
    const QRegularExpression addressLine(
        QStringLiteral("^http://\\d+\\.\\d+\\.\\d+\\.\\d+:%1/$").arg(port));
    for (const QString& line : all.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(addressLine.match(line).hasMatch() ||
                    line == QStringLiteral("No local user (no display): the idle stop is off."))
            << line.toStdString();
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("Orvanta WebCam.ini"))));
}

INSTANTIATE_TEST_SUITE_P(Home, HeadlessStart, testing::Values(false, true));

// Behind a proxy on this machine: the program listens on loopback alone and says so.
TEST(HeadlessListen, ServesOnTheGivenAddressOnly) {
    QTemporaryDir home;
    const quint16 port = FreePort();
    WriteSettings(home.path(), port);
    QProcess program;
    program.setProcessEnvironment(HeadlessEnvironment(home.path()));
    program.start(QStringLiteral(OV_WEBCAM_EXE),
                  {QStringLiteral("--listen"), QStringLiteral("127.0.0.1")});
    const QString loopback = QStringLiteral("http://127.0.0.1:%1/\n").arg(port);
    const QString err = WaitForError(program, loopback, 20000);
    EXPECT_TRUE(err.contains(loopback)) << err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("http://")), 1) << err.toStdString();
    // This machine's other addresses (traffic to them stays on it) find nobody listening.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        QTcpSocket probe;
        probe.connectToHost(address, port);
        EXPECT_FALSE(probe.waitForConnected(3000)) << address.toString().toStdString();
    }
    Stop(program);
}

TEST(HeadlessPortInUse, SaysSoOnStandardErrorNamingThePort) {
    QTemporaryDir home;
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::AnyIPv4, 0));
    WriteSettings(home.path(), taken.serverPort());
    QProcess program;
    program.setProcessEnvironment(HeadlessEnvironment(home.path()));
    program.start(QStringLiteral(OV_WEBCAM_EXE), {});
    const QString line =
        QStringLiteral("TCP/IP Port Error: The Server Port %1 is in use.").arg(taken.serverPort());
    const QString err = WaitForError(program, line, 20000);
    EXPECT_TRUE(err.contains(line)) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("http://"))) << err.toStdString();
    Stop(program);
}

} // namespace
