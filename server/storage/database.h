#pragma once

#include "server/storage/database_location.h"
#include "server/storage/sql_dialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <stdexcept>

namespace server {

// A statement that the database refused; handlers let it escape and the router turns it
// into an internal-error answer.
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A statement that lost a race with another connection's transaction; the transaction it
// belongs to is run again (see Database::inTransaction).
class TransactionConflict : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// The server's database, SQLite or PostgreSQL: one connection, schema kept current by
// numbered migrations. Every statement goes through run(), which binds values and never
// pastes them into SQL.
class Database
{
public:
    // One migration: the statements that bring the schema from version N to N + 1.
    using Migration = QStringList;

    explicit Database(const QString &connectionName = QStringLiteral("veltrano-server"));
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the database (an SQLite file is created if needed). False with errorText() on
    // failure.
    bool open(const DatabaseLocation &location);
    bool open(const QString &sqlitePath);
    // Several server instances may use it at once.
    bool isShared() const { return m_location.isShared(); }

    // Runs work holding the database's start-up lock, so that of several instances starting
    // at once one migrates and seeds while the others wait, then find the work done.
    void underStartupLock(const std::function<void()> &work);

    // Applies, in order, the migrations past the stored schema version, each in its own
    // transaction together with the version bump. False (and that migration rolled back)
    // with errorText() when a statement fails.
    bool migrate(const QList<Migration> &migrations);
    int schemaVersion();

    // Runs work between the engine's BEGIN and COMMIT (see SqlDialect::beginTransaction);
    // when work throws, rolls back and rethrows, so that its statements apply all together
    // or not at all. A transaction that lost a race with another connection's is run again
    // from the start, so work must only read and write the database and set its results.
    // Inside another transaction, work is a savepoint of it.
    void inTransaction(const std::function<void()> &work);

    // Runs sql with values for its positional placeholders, never pasted in raw: SQLite
    // binds them to the prepared statement; PostgreSQL gets them as literals escaped by
    // Qt's driver (libpq's escaping for the connection), the very text the driver sends
    // to execute a prepared statement, in one round trip instead of three (prepare,
    // execute, deallocate). Throws DatabaseError (TransactionConflict for a lost race).
    QSqlQuery run(const QString &sql, const QVariantList &values = {});

    QString errorText() const { return m_errorText; }

private:
    bool applyMigration(int version, const Migration &statements);
    void runTopLevelTransaction(const std::function<void()> &work);
    void runSavepoint(const std::function<void()> &work);
    // sql with each placeholder replaced by its value as the driver writes it.
    QString withLiterals(const QString &sql, const QVariantList &values) const;
    [[noreturn]] void fail(const QSqlError &error);

    QString m_connectionName;
    DatabaseLocation m_location;
    SqlDialect m_dialect{DatabaseLocation::Engine::Sqlite};
    QSqlDatabase m_db;
    QString m_errorText;
    int m_transactionDepth = 0;
};

} // namespace server
