#include "server/storage/database.h"

#include <QSqlError>

namespace server {

Database::Database(const QString &connectionName) : m_connectionName(connectionName) {}

Database::~Database()
{
    if (!m_db.isValid())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool Database::open(const QString &path)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    if (!m_db.open()) {
        m_errorText = m_db.lastError().text();
        return false;
    }
    try {
        run(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Deleted content is overwritten, so that a deleted account's data does not
        // linger in the file's free space.
        run(QStringLiteral("PRAGMA secure_delete = ON"));
    } catch (const DatabaseError &error) {
        m_errorText = QString::fromUtf8(error.what());
        return false;
    }
    return true;
}

int Database::schemaVersion()
{
    QSqlQuery query = run(QStringLiteral("PRAGMA user_version"));
    return query.next() ? query.value(0).toInt() : 0;
}

bool Database::migrate(const QList<Migration> &migrations)
{
    try {
        for (int version = schemaVersion(); version < migrations.size(); ++version) {
            if (!applyMigration(version + 1, migrations.at(version)))
                return false;
        }
    } catch (const DatabaseError &error) {
        m_errorText = QString::fromUtf8(error.what());
        return false;
    }
    return true;
}

bool Database::applyMigration(int version, const Migration &statements)
{
    if (!m_db.transaction()) {
        m_errorText = m_db.lastError().text();
        return false;
    }
    try {
        for (const QString &statement : statements)
            run(statement);
        // PRAGMA takes no bound values; version is our own integer.
        run(QStringLiteral("PRAGMA user_version = %1").arg(version));
    } catch (const DatabaseError &error) {
        m_db.rollback();
        m_errorText = QStringLiteral("migration %1: %2").arg(version).arg(QString::fromUtf8(error.what()));
        return false;
    }
    if (!m_db.commit()) {
        m_errorText = m_db.lastError().text();
        m_db.rollback();
        return false;
    }
    return true;
}

void Database::inTransaction(const std::function<void()> &work)
{
    run(QStringLiteral("BEGIN"));
    try {
        work();
    } catch (...) {
        run(QStringLiteral("ROLLBACK"));
        throw;
    }
    run(QStringLiteral("COMMIT"));
}

QSqlQuery Database::run(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(m_db);
    if (!query.prepare(sql))
        throw DatabaseError(query.lastError().text().toStdString());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(query.lastError().text().toStdString());
    return query;
}

} // namespace server
