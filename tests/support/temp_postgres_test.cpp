// The PostgreSQL server a test starts for itself: reached through QtSql's driver over TCP on
// 127.0.0.1 with the user's password, shared by several connections, gone without a trace once
// stopped.

#include "TempPostgres.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ovtest::PostgresConnection;
using ovtest::TempPostgres;

// The processes whose working folder is inside folder: the server and every process it forked
// work in the cluster's folder.
int ProcessesWorkingIn(const QString& folder) {
    // The "/" suffix keeps a sibling folder that shares a prefix from counting: with folder
    // "/tmp/pg1", a process in "/tmp/pg10/base" does not match, but one in "/tmp/pg1/base" does.
    int count = 0;
    // Every directory entry is tried, not only numeric ones; an entry with no readable cwd link
    // gives an empty target, which never matches.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget();
        if (cwd.startsWith(folder + QLatin1Char('/')))
            ++count;
    }
    return count;
}

// A named QtSql connection, removed again when it goes.
class Connection {
public:
    Connection(const QString& name, const QString& host, int port, const QString& database,
               const QString& user, const QString& password)
        : name_(name) {
        // The name registers a separate QtSql connection, so each live Connection needs its own
        // name; the tests give each one a distinct name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(database);
        db.setUserName(user);
        db.setPassword(password);
        // The outcome of open() and its error text are kept at construction, so callers can check
        // Opened() and report Error() afterwards.
        opened_ = db.open();
        error_ = db.lastError().text();
    }
    // The connection from the server's postgresql:// address.
    static std::unique_ptr<Connection> FromUrl(const QString& name, const QString& address) {
        const QUrl url(address);
        return std::make_unique<Connection>(name, url.host(), url.port(), url.path().mid(1),
                                            url.userName(), url.password());
    }
    ~Connection() {
        // Passing false looks up the connection without opening it again. The temporary handle
        // ends before removeDatabase, which works on a name whose handles are all released.
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }

    bool Opened() const { return opened_; }
    const QString& Error() const { return error_; }

    // Runs the statement; its first column's values, or a failed test when it fails.
    QStringList Run(const QString& sql) const {
        // The query lives only inside Run, so no query still refers to the connection when the
        // destructor removes it.
        QSqlQuery query(QSqlDatabase::database(name_, false));
        QStringList values;
        // EXPECT rather than ASSERT, because ASSERT cannot return from a function that returns a
        // value. A failed statement is recorded, and the loop then yields whatever rows next()
        // gives, normally none.
        EXPECT_TRUE(query.exec(sql))
            << sql.toStdString() << ": " << query.lastError().text().toStdString();
        // Statements without a result set, such as CREATE or INSERT, return an empty list.
        while (query.next())
            values << query.value(0).toString();
        return values;
    }

private:
    QString name_;
    bool opened_ = false;
    QString error_;
};

// The password is passed separately from the server's own, so a test can try a wrong one.
std::unique_ptr<Connection> Open(const QString& name, const PostgresConnection& server,
                                 const QString& password) {
    return std::make_unique<Connection>(name, server.host, server.port, server.database,
                                        server.user, password);
}

// A macro rather than a function, because GTEST_SKIP and ASSERT_TRUE return from the test body
// itself. Missing() turns a machine without PostgreSQL into a skip, while any other start failure
// fails the test.
#define START_OR_SKIP(postgres, server)                                                            \
    const std::optional<PostgresConnection> server = (postgres).Start();                           \
    if ((postgres).Missing())                                                                      \
        GTEST_SKIP() << (postgres).Error().toStdString();                                          \
    ASSERT_TRUE(server) << (postgres).Error().toStdString();                                       \
    ASSERT_TRUE(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))                          \
        << "Qt's PostgreSQL driver is missing (libqt6sql6-psql)"

TEST(TempPostgresTest, TwoConnectionsShareOneDatabaseAndStoppingLeavesNothingBehind) {
    // Held by pointer so the server can be destroyed partway through and what it leaves behind can
    // be checked.
    auto postgres = std::make_unique<TempPostgres>();
    START_OR_SKIP(*postgres, server);
    // Copied now because the folder is still needed after postgres is gone.
    const QString folder = postgres->Folder();
    EXPECT_EQ(server->Url(), QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/%4")
                                 .arg(server->user, server->password)
                                 .arg(server->port)
                                 .arg(server->database));

    {
        // These connections live inside this block, so all of them are closed and removed before
        // postgres.reset() stops the server.
        const auto first = Open(QStringLiteral("first"), *server, server->password);
        ASSERT_TRUE(first->Opened()) << first->Error().toStdString();
        const auto second = Connection::FromUrl(QStringLiteral("second"), server->Url());
        ASSERT_TRUE(second->Opened()) << second->Error().toStdString();
        const auto wrongPassword =
            Open(QStringLiteral("wrong"), *server, server->password + QStringLiteral("x"));
        EXPECT_FALSE(wrongPassword->Opened());

        first->Run(QStringLiteral("CREATE TABLE cameras (id serial PRIMARY KEY, name text)"));
        first->Run(QStringLiteral("INSERT INTO cameras (name) VALUES ('kitchen')"));
        // The second connection sees the first's insert without an explicit commit, so each
        // statement is committed on its own.
        EXPECT_EQ(second->Run(QStringLiteral("SELECT name FROM cameras ORDER BY id")),
                  QStringList{QStringLiteral("kitchen")});
        second->Run(QStringLiteral("INSERT INTO cameras (name) VALUES ('garden')"));
        EXPECT_EQ(first->Run(QStringLiteral("SELECT name FROM cameras ORDER BY id")),
                  (QStringList{QStringLiteral("kitchen"), QStringLiteral("garden")}));
        // The user owns the database; it is no superuser.
        EXPECT_EQ(first->Run(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = "
                                            "current_user")),
                  QStringList{QStringLiteral("false")});

        // The server and a backend for each open connection.
        EXPECT_GE(ProcessesWorkingIn(folder), 3);
    }

    // Destroying the TempPostgres stops the server. Afterwards its folder and every process
    // working in it must be gone.
    postgres.reset();
    EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    EXPECT_EQ(ProcessesWorkingIn(folder), 0);
}

TEST(TempPostgresTest, TwoServersInOneProcessHaveTheirOwnPortsFoldersAndData) {
    TempPostgres one;
    START_OR_SKIP(one, first);
    TempPostgres other;
    START_OR_SKIP(other, second);
    // Both servers run at once in one process, so they need different ports and folders.
    EXPECT_NE(first->port, second->port);
    EXPECT_NE(one.Folder(), other.Folder());

    const auto toFirst = Open(QStringLiteral("one"), *first, first->password);
    ASSERT_TRUE(toFirst->Opened()) << toFirst->Error().toStdString();
    const auto toSecond = Open(QStringLiteral("other"), *second, second->password);
    ASSERT_TRUE(toSecond->Opened()) << toSecond->Error().toStdString();
    // Each server has its own password.
    EXPECT_FALSE(Open(QStringLiteral("crossed"), *second, first->password)->Opened());

    toFirst->Run(QStringLiteral("CREATE TABLE only_here (id int)"));
    // to_regclass gives NULL for a table that does not exist, so the query always returns one
    // boolean row, which QVariant renders as "true" or "false".
    const QString exists = QStringLiteral("SELECT to_regclass('only_here') IS NOT NULL");
    EXPECT_EQ(toFirst->Run(exists), QStringList{QStringLiteral("true")});
    EXPECT_EQ(toSecond->Run(exists), QStringList{QStringLiteral("false")});
}

} // namespace
