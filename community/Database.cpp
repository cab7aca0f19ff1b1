/*
 * Opens one named QtSql connection per Database object, to SQLite or PostgreSQL, applies settings
 * for that engine and runs the schema migrations before handing the object out. The object owns
 * its connection name: the destructor closes and unregisters it, and a move clears the source's
 * name, so only one object does so. Run and Number look the connection up by that name on every
 * call, prepare the statement and bind its values by position. Migrate runs inside one locked
 * transaction, so concurrent processes apply each step only once.
 */
#include "Database.h"

#include <QDir>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace ovsite {

namespace {

// Each step moves the schema one version up; the version reached is kept in schema_version.
const char* const kMigrations[] = {
    // 1: members, their sessions, wrong passwords, picture requests
    "CREATE TABLE members ("
    " name VARCHAR(32) PRIMARY KEY,"
    " password_hash VARCHAR(200) NOT NULL,"
    " folder_secret VARCHAR(64) NOT NULL,"
    " created_at BIGINT NOT NULL,"
    " next_seq BIGINT NOT NULL DEFAULT 0,"  // the last picture number handed out
    " shown_seq BIGINT NOT NULL DEFAULT 0," // the newest picture stored
    " last_upload_at BIGINT NOT NULL DEFAULT 0,"
    " room INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE sessions ("
    " token_hash VARCHAR(64) PRIMARY KEY,"
    " member VARCHAR(32) NOT NULL,"
    " expires_at BIGINT NOT NULL)",
    "CREATE INDEX sessions_member ON sessions (member)",
    "CREATE TABLE login_failures ("
    " scope VARCHAR(100) NOT NULL,"
    " at BIGINT NOT NULL)",
    "CREATE INDEX login_failures_scope ON login_failures (scope, at)",
    "CREATE TABLE watches ("
    " camera VARCHAR(32) NOT NULL,"
    " address VARCHAR(64) NOT NULL,"
    " slot BIGINT NOT NULL,"
    " PRIMARY KEY (camera, slot, address))",
    "CREATE INDEX members_shown ON members (room, last_upload_at)",
};
// The schema version each migration step belongs to; steps whose version is above the stored one
// run, in array order.
constexpr int kVersionOfStep[] = {1, 1, 1, 1, 1, 1, 1};
static_assert(std::size(kMigrations) == std::size(kVersionOfStep));

QString Describe(const QSqlError& error) {
    // An error may carry no text; the fallback keeps the messages non-empty.
    return error.text().isEmpty() ? QStringLiteral("unknown database error") : error.text();
}

} // namespace

Database::Database(QString connectionName) : connection_(std::move(connectionName)) {}

Database::Database(Database&& other) noexcept : connection_(std::move(other.connection_)) {
    // A moved-from object with an empty name skips the cleanup in the destructor.
    other.connection_.clear();
}

Database::~Database() {
    if (connection_.isEmpty())
        return;
    // Passing false looks the connection up without opening it.
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
}

std::optional<Database> Database::Open(const QString& url, const QString& dataFolder,
                                       QString* error) {
    // A new UUID on each call keeps each connection's name unique in Qt's connection registry.
    const QString name = QStringLiteral("site-") + QUuid::createUuid().toString(QUuid::Id128);
    QSqlDatabase db;
    if (url.isEmpty()) {
        if (!QDir().mkpath(dataFolder)) {
            *error = QStringLiteral("cannot create the data folder %1").arg(dataFolder);
            return std::nullopt;
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(dataFolder).filePath(QStringLiteral("community.sqlite")));
        // Waits up to 5000 ms for another process's lock before a statement fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        const QUrl parsed(url);
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // A host query item names a socket folder, which then takes the place of the address's
        // host.
        const QString socketFolder = QUrlQuery(parsed).queryItemValue(QStringLiteral("host"));
        db.setHostName(socketFolder.isEmpty() ? parsed.host() : socketFolder);
        // QUrl::port() returns -1 when the address has no port, which leaves the driver's default.
        if (parsed.port() > 0)
            db.setPort(parsed.port());
        db.setUserName(parsed.userName());
        db.setPassword(parsed.password());
        // The path keeps its leading slash, so "/site" becomes the database "site".
        db.setDatabaseName(parsed.path().mid(1));
    }
    // Created before opening, so every early return below removes the registered connection
    // through the destructor.
    Database site(name);
    if (!db.open()) {
        *error = QStringLiteral("cannot open the database: %1").arg(Describe(db.lastError()));
        return std::nullopt;
    }
    if (!site.IsPostgres()) {
        QSqlQuery pragma(db);
        if (!pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
            !pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))) {
            *error = QStringLiteral("cannot set up SQLite: %1").arg(Describe(pragma.lastError()));
            return std::nullopt;
        }
    }
    if (site.IsPostgres()) {
        // Most writes are live pictures' numbers and watcher counts, replaced within seconds:
        // a commit need not wait for the disk. A crash may lose the last moment of them (and a
        // sign-up or password change of that moment), never leave them inconsistent.
        QSqlQuery setting(db);
        if (!setting.exec(QStringLiteral("SET synchronous_commit TO OFF"))) {
            *error =
                QStringLiteral("cannot set up PostgreSQL: %1").arg(Describe(setting.lastError()));
            return std::nullopt;
        }
    }
    if (!site.Migrate(error))
        return std::nullopt;
    return site;
}

bool Database::IsPostgres() const {
    return QSqlDatabase::database(connection_, false).driverName() == QLatin1String("QPSQL");
}

QSqlQuery Database::Run(const QString& statement, std::initializer_list<QVariant> values) const {
    // Forward-only lets the driver skip buffering rows for backward scrolling; the results can
    // then be read only with next().
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        qWarning("database: cannot prepare \"%s\": %s", qPrintable(statement),
                 qPrintable(Describe(query.lastError())));
        // The statement is not run; the returned query is inactive, which callers test with
        // isActive().
        return query;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        qWarning("database: \"%s\" failed: %s", qPrintable(statement),
                 qPrintable(Describe(query.lastError())));
    return query;
}

qint64 Database::Number(const QString& statement, std::initializer_list<QVariant> values,
                        qint64 fallback) const {
    QSqlQuery query = Run(statement, values);
    // An inactive query or an empty result gives fallback; only the first row's first column is
    // read.
    return query.isActive() && query.next() ? query.value(0).toLongLong() : fallback;
}

bool Database::Migrate(QString* error) const {
    // One process migrates at a time (SQLite: a write lock from the start; PostgreSQL: a lock of
    // our own); the others wait and then find the work done.
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    // Every failure after the transaction starts goes through fail, which rolls back, so neither
    // the lock nor a partial schema is kept.
    const auto fail = [&](const QString& what) {
        *error = what + QStringLiteral(": ") + Describe(query.lastError());
        query.exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    const QStringList begin =
        IsPostgres() ? QStringList{QStringLiteral("BEGIN"),
                                   QStringLiteral("SELECT pg_advisory_xact_lock(16016)")}
                     : QStringList{QStringLiteral("BEGIN IMMEDIATE")};
    // On PostgreSQL the advisory lock is taken inside the transaction and released when it ends;
    // on SQLite, BEGIN IMMEDIATE takes the write lock at once.
    for (const QString& statement : begin)
        if (!query.exec(statement)) {
            *error =
                QStringLiteral("cannot start the schema update: ") + Describe(query.lastError());
            return false;
        }
    if (!query.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) ||
        !query.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")))
        return fail(QStringLiteral("cannot read the schema version"));
    // MAX over an empty table yields a null value, which reads as 0, so a fresh database runs
    // every step.
    const int current = query.next() ? query.value(0).toInt() : 0;
    int reached = current;
    for (size_t i = 0; i < std::size(kMigrations); ++i) {
        if (kVersionOfStep[i] <= current)
            continue;
        if (!query.exec(QString::fromLatin1(kMigrations[i])))
            return fail(
                QStringLiteral("schema update to version %1 failed").arg(kVersionOfStep[i]));
        reached = kVersionOfStep[i];
    }
    // Example: a fresh database goes from 0 to 1 and records 1; a later open reads 1, skips every
    // step and writes nothing.
    if (reached != current &&
        !query.exec(
            QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(reached)))
        return fail(QStringLiteral("cannot record the schema version"));
    if (!query.exec(QStringLiteral("COMMIT")))
        return fail(QStringLiteral("cannot finish the schema update"));
    return true;
}

} // namespace ovsite
