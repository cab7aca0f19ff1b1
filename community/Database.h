#pragma once

// The site's database: one QtSql connection for this process, SQLite in the data folder by
// default (WAL, busy timeout, so that several processes on one machine can share the file) or
// PostgreSQL when a postgresql:// address is configured. The schema is created or brought up to
// date when it opens. Statements are written to run unchanged on both.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>

namespace ovsite {

class Database {
public:
    // Opens and migrates; on failure returns nothing and says why in error.
    static std::optional<Database> Open(const QString& url, const QString& dataFolder,
                                        QString* error);

    Database(Database&& other) noexcept;
    Database& operator=(Database&&) = delete;
    ~Database();

    // Prepares and runs one statement with its positional values; a failure is logged with the
    // statement and its cause, and the query is returned inactive.
    QSqlQuery Run(const QString& statement, std::initializer_list<QVariant> values = {}) const;

    // Runs a statement whose single row and column is a number; fallback when there is none.
    qint64 Number(const QString& statement, std::initializer_list<QVariant> values = {},
                  qint64 fallback = 0) const;

    bool IsPostgres() const;

private:
    explicit Database(QString connectionName);
    bool Migrate(QString* error) const;

    QString connection_;
};

} // namespace ovsite
