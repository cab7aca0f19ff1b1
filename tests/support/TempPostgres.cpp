#include "TempPostgres.h"

#include "TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace ovtest {

namespace {

const QStringList kTools = {QStringLiteral("initdb"), QStringLiteral("postgres"),
                            QStringLiteral("pg_ctl"), QStringLiteral("pg_isready"),
                            QStringLiteral("psql")};
const QString kSuperuser = QStringLiteral("postgres");
const QString kDatabase = QStringLiteral("ov_test");
const QString kUser = QStringLiteral("ov_test");
constexpr int kToolTimeoutMs = 60000;
constexpr int kReadyTimeoutMs = 30000;
constexpr int kPortAttempts = 3;

bool HasTools(const QString& folder) {
    return std::all_of(kTools.begin(), kTools.end(), [&](const QString& tool) {
        return QFileInfo(folder + QLatin1Char('/') + tool).isExecutable();
    });
}

// Debian keeps each major version's programs in /usr/lib/postgresql/<version>/bin, the newest
// is taken; elsewhere they are on the PATH. Empty when they are not there.
QString FindServerPrograms() {
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
    for (const QString& version : names) {
        const QString bin = versions.filePath(version + QStringLiteral("/bin"));
        if (HasTools(bin))
            return bin;
    }
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    const QString bin = QFileInfo(initdb).canonicalPath();
    return !initdb.isEmpty() && HasTools(bin) ? bin : QString();
}

quint16 FreeLoopbackPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QString RandomPassword() {
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          bytes.size() / sizeof(quint32));
    return QString::fromLatin1(bytes.toHex());
}

// The children get a stable language for their messages and none of the PG* variables that
// would point them at another server.
QProcessEnvironment ToolEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys())
        if (name.startsWith(QLatin1String("PG")))
            environment.remove(name);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return environment;
}

} // namespace

QString PostgresConnection::Url() const {
    return QStringLiteral("postgresql://%1:%2@%3:%4/%5")
        .arg(user, password, host, QString::number(port), database);
}

TempPostgres::TempPostgres() = default;

TempPostgres::~TempPostgres() {
    Stop();
    folder_.remove();
}

bool TempPostgres::Fail(const QString& why) {
    error_ = why;
    return false;
}

std::optional<PostgresConnection> TempPostgres::Start() {
    error_.clear();
    missing_ = false;
    binFolder_ = FindServerPrograms();
    if (binFolder_.isEmpty()) {
        missing_ = true;
        Fail(QStringLiteral("the PostgreSQL server programs (%1) are not installed: neither in "
                            "/usr/lib/postgresql/<version>/bin nor on the PATH")
                 .arg(kTools.join(QStringLiteral(", "))));
        return std::nullopt;
    }
    if (!folder_.isValid()) {
        Fail(QStringLiteral("cannot create a temporary folder: ") + folder_.errorString());
        return std::nullopt;
    }
    if (geteuid() == 0) {
        // The server refuses to run as root: the folder and the server belong to `postgres`.
        const passwd* account = getpwnam(kSuperuser.toLocal8Bit().constData());
        if (!account || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
            missing_ = true;
            Fail(QStringLiteral("running as root, the server needs the `postgres` account and "
                                "setpriv to run as it; there is not both"));
            return std::nullopt;
        }
        if (chown(QFile::encodeName(folder_.path()).constData(), account->pw_uid,
                  account->pw_gid) != 0) {
            Fail(QStringLiteral("cannot give %1 to the postgres account: %2")
                     .arg(folder_.path(), QString::fromLocal8Bit(strerror(errno))));
            return std::nullopt;
        }
        serverUser_ = kSuperuser;
    }

    const QString data = folder_.filePath(QStringLiteral("data"));
    // Local clients (through the socket inside the folder, which only its owner can reach)
    // are trusted; over TCP every user gives a password.
    if (!RunTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), kSuperuser,
                  QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
                  QStringLiteral("--no-locale"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--no-sync")},
                 true, QStringLiteral("creating the cluster")))
        return std::nullopt;

    // Another process may take the free port before the server binds it: then another port.
    bool running = false;
    for (int attempt = 0; attempt < kPortAttempts && !running; ++attempt) {
        const quint16 port = FreeLoopbackPort();
        if (port == 0) {
            Fail(QStringLiteral("no free port on 127.0.0.1"));
            return std::nullopt;
        }
        running = LaunchServer(port);
    }
    if (!running)
        return std::nullopt;

    PostgresConnection connection;
    connection.host = QStringLiteral("127.0.0.1");
    connection.port = connection_.port;
    connection.database = kDatabase;
    connection.user = kUser;
    connection.password = RandomPassword();
    connection.socketFolder = folder_.path();
    // The password is hexadecimal digits, the names fixed: nothing needs quoting.
    if (!RunTool(QStringLiteral("psql"),
                 {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                  QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), folder_.path(),
                  QStringLiteral("-p"), QString::number(connection.port), QStringLiteral("-U"),
                  kSuperuser, QStringLiteral("-d"), QStringLiteral("postgres"),
                  QStringLiteral("-c"),
                  QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                      .arg(connection.user, connection.password),
                  QStringLiteral("-c"),
                  QStringLiteral("CREATE DATABASE %1 OWNER %2")
                      .arg(connection.database, connection.user)},
                 false, QStringLiteral("creating the database and its user")))
        return std::nullopt;
    connection_ = connection;
    return connection_;
}

void TempPostgres::Launch(QProcess& process, const QString& tool, const QStringList& arguments,
                          bool asServerUser) const {
    process.setProcessEnvironment(ToolEnvironment());
    process.setWorkingDirectory(folder_.path());
    // Should the test die without stopping them, the server does a fast shutdown and the
    // tools end rather than outlive it.
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGINT); });
    const QString program = binFolder_ + QLatin1Char('/') + tool;
    if (!asServerUser || serverUser_.isEmpty()) {
        process.start(program, arguments);
        return;
    }
    // Changing the account clears that signal: setpriv sets it again once it has changed.
    process.start(QStringLiteral("setpriv"),
                  QStringList{QStringLiteral("--reuid"), serverUser_, QStringLiteral("--regid"),
                              serverUser_, QStringLiteral("--init-groups"),
                              QStringLiteral("--pdeathsig"), QStringLiteral("INT"),
                              QStringLiteral("--"), program} +
                      arguments);
}

bool TempPostgres::RunTool(const QString& tool, const QStringList& arguments, bool asServerUser,
                           const QString& step) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    Launch(process, tool, arguments, asServerUser);
    const bool finished = process.waitForFinished(kToolTimeoutMs);
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    if (!finished)
        process.kill();
    process.waitForFinished();
    return Fail(QStringLiteral("%1: %2 %3: %4")
                    .arg(step, tool,
                         finished ? QStringLiteral("failed") : QStringLiteral("did not finish"),
                         QString::fromLocal8Bit(process.readAll()).trimmed()));
}

bool TempPostgres::LaunchServer(quint16 port) {
    const QString log = folder_.filePath(QStringLiteral("server.log"));
    QFile::remove(log);
    server_ = std::make_unique<QProcess>();
    server_->setStandardOutputFile(log);
    server_->setStandardErrorFile(log, QIODevice::Append);
    const QStringList arguments = {
        QStringLiteral("-D"), folder_.filePath(QStringLiteral("data")), QStringLiteral("-p"),
        QString::number(port), QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
        QStringLiteral("-c"), QStringLiteral("unix_socket_directories=") + folder_.path(),
        // A test's data need not survive a crash of the machine.
        QStringLiteral("-c"), QStringLiteral("fsync=off"), QStringLiteral("-c"),
        QStringLiteral("synchronous_commit=off"), QStringLiteral("-c"),
        QStringLiteral("full_page_writes=off")};
    Launch(*server_, QStringLiteral("postgres"), arguments, true);
    if (!server_->waitForStarted())
        return Fail(QStringLiteral("cannot start postgres: ") + server_->errorString());

    const QDeadlineTimer deadline(kReadyTimeoutMs);
    while (!deadline.hasExpired()) {
        if (server_->waitForFinished(100)) {
            const QString why = QString::fromLocal8Bit(ReadAll(log)).trimmed();
            server_.reset();
            return Fail(
                QStringLiteral("postgres on port %1 stopped at once: %2").arg(port).arg(why));
        }
        QProcess ready;
        Launch(ready, QStringLiteral("pg_isready"),
               {QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                QStringLiteral("-p"), QString::number(port), QStringLiteral("-t"),
                QStringLiteral("1")},
               false);
        if (ready.waitForFinished(5000) && ready.exitStatus() == QProcess::NormalExit &&
            ready.exitCode() == 0) {
            connection_.port = port;
            return true;
        }
    }
    Stop();
    return Fail(QStringLiteral("postgres on port %1 did not accept connections within %2 s")
                    .arg(port)
                    .arg(kReadyTimeoutMs / 1000));
}

void TempPostgres::Stop() {
    if (!server_)
        return;
    if (server_->state() != QProcess::NotRunning)
        RunTool(QStringLiteral("pg_ctl"),
                {QStringLiteral("stop"), QStringLiteral("-D"),
                 folder_.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                 QStringLiteral("fast"), QStringLiteral("-w")},
                true, QStringLiteral("stopping the server"));
    if (!server_->waitForFinished(kReadyTimeoutMs)) {
        server_->kill();
        server_->waitForFinished();
    }
    server_.reset();
}

} // namespace ovtest
