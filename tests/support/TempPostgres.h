#pragma once

// A PostgreSQL server of a test's own: a fresh cluster in a temporary folder, listening on a free
// port of 127.0.0.1 and on a unix socket inside that folder, with one database owned by one user
// who logs in with a password. Stopping it leaves no process and no folder behind.
//
// PostgreSQL refuses to run as root; when the test runs as root, the server's programs run as
// the `postgres` account (which the Debian package creates) and the folder belongs to it.
//
//     ovtest::TempPostgres postgres;
//     const auto server = postgres.Start();
//     if (postgres.Missing())
//         GTEST_SKIP() << postgres.Error();
//     ASSERT_TRUE(server) << postgres.Error();

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class QProcess;

namespace ovtest {

// How a client reaches the database.
struct PostgresConnection {
    QString host; // 127.0.0.1
    quint16 port = 0;
    QString database;
    QString user;
    QString password;
    QString socketFolder; // the unix socket's folder, for a client on the same machine

    // postgresql://user:password@127.0.0.1:port/database
    QString Url() const;
};

class TempPostgres {
public:
    TempPostgres();
    // Stops the server (pg_ctl stop -m fast) and removes the folder.
    ~TempPostgres();
    TempPostgres(const TempPostgres&) = delete;
    TempPostgres& operator=(const TempPostgres&) = delete;

    // Creates the cluster, starts the server, waits until it accepts connections (a bounded
    // wait) and creates the database and its user. Empty when that failed: Error() says why.
    std::optional<PostgresConnection> Start();

    // Why the last Start() failed.
    const QString& Error() const { return error_; }
    // Whether it failed because this machine cannot run a server at all (no PostgreSQL server
    // programs, or no `postgres` account to run them as when running as root): a reason to skip
    // a test rather than fail it.
    bool Missing() const { return missing_; }

    // The temporary folder holding the cluster, the socket and the server's log.
    QString Folder() const { return folder_.path(); }

private:
    bool Fail(const QString& why);
    // Starts one of the server's programs, as the server's account when asServerUser and the
    // test runs as root.
    void Launch(QProcess& process, const QString& tool, const QStringList& arguments,
                bool asServerUser) const;
    bool RunTool(const QString& tool, const QStringList& arguments, bool asServerUser,
                 const QString& step);
    bool LaunchServer(quint16 port);
    void Stop();

    QTemporaryDir folder_;
    QString binFolder_;
    QString serverUser_; // the account the server runs as when the test runs as root
    std::unique_ptr<QProcess> server_;
    PostgresConnection connection_;
    QString error_;
    bool missing_ = false;
};

} // namespace ovtest
