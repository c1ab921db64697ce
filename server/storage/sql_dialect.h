#pragma once

#include "server/storage/database_location.h"

#include <QSqlError>
#include <QString>
#include <QStringList>

namespace server {

// Where SQLite and PostgreSQL differ for this server, in one place: the stores and the
// migrations are written once, in SQL both engines read alike, and only what no common
// form exists for comes from here.
class SqlDialect
{
public:
    explicit SqlDialect(DatabaseLocation::Engine engine) : m_engine(engine) {}

    // Qt's driver for the engine.
    QString driverName() const;
    // Statements run once on every new connection.
    QStringList connectionSetup() const;
    // A schema statement in this engine's types: the migrations name SQLite's (INTEGER,
    // INTEGER PRIMARY KEY AUTOINCREMENT, BLOB, REAL); PostgreSQL's INTEGER is 32 bits, and
    // times in milliseconds need 64.
    QString schemaStatement(const QString &statement) const;
    // Starts a transaction that reads and then writes. SQLite takes the write lock at once
    // (a deferred BEGIN that writes after reading can fail when another process wrote
    // meanwhile); PostgreSQL runs it serializable, and a conflict ends in a retry.
    QString beginTransaction() const;
    // Whether values go to the engine inside the statement's text (escaped by the driver)
    // rather than bound to a prepared statement: Qt's PostgreSQL driver sends them that
    // way anyway, after a round trip to prepare the statement and before one to drop it.
    bool sendsValuesAsLiterals() const { return m_engine == DatabaseLocation::Engine::Postgresql; }
    // Whether a failed statement lost a race with another connection's transaction, so that
    // running the transaction again may succeed.
    bool isConflict(const QSqlError &error) const;

    // Where the schema version is kept: SQLite's user_version, a one-row table in PostgreSQL.
    QStringList readSchemaVersion() const;
    QStringList writeSchemaVersion(int version) const;

    // Whether the engine's start-up lock is a transaction holding its write lock (SQLite)
    // rather than a lock of its own (PostgreSQL's advisory lock).
    bool startupLockIsTransaction() const { return m_engine == DatabaseLocation::Engine::Sqlite; }
    // PostgreSQL's start-up lock: held for the whole start-up (migrations, demo seeding), so
    // that instances starting at once take turns.
    QString startupLock() const;
    QString startupUnlock() const;

private:
    DatabaseLocation::Engine m_engine;
};

} // namespace server
