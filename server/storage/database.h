#pragma once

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

// The server's SQLite database: one connection, schema kept current by numbered migrations.
// Every statement goes through run(), which binds values and never pastes them into SQL.
class Database
{
public:
    // One migration: the statements that bring the schema from version N to N + 1.
    using Migration = QStringList;

    explicit Database(const QString &connectionName = QStringLiteral("veltrano-server"));
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens (creating if needed) the file at path. False with errorText() on failure.
    bool open(const QString &path);

    // Applies, in order, the migrations past PRAGMA user_version, each in its own
    // transaction together with the version bump. False (and that migration rolled back)
    // with errorText() when a statement fails.
    bool migrate(const QList<Migration> &migrations);
    int schemaVersion();

    // Runs work between BEGIN and COMMIT; when work throws, rolls back and rethrows, so
    // that its statements apply all together or not at all.
    void inTransaction(const std::function<void()> &work);

    // Prepares sql, binds values to its positional placeholders and executes it.
    // Throws DatabaseError on failure.
    QSqlQuery run(const QString &sql, const QVariantList &values = {});

    QString errorText() const { return m_errorText; }

private:
    bool applyMigration(int version, const Migration &statements);

    QString m_connectionName;
    QSqlDatabase m_db;
    QString m_errorText;
};

} // namespace server
