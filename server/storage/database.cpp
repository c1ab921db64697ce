/*
 * Owns one named Qt SQL connection and runs statements, transactions and schema migrations on it,
 * leaving the differences between SQLite and PostgreSQL to m_dialect. open() has to succeed first,
 * since it sets the dialect and the connection that the rest uses. Statements go through run(),
 * whose failures leave as exceptions; open() and migrate() turn these into false and an error
 * text. m_transactionDepth tracks nesting and decides whether inTransaction() starts a transaction
 * or a savepoint.
 */
#include "server/storage/database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

namespace server {

namespace {

// A transaction that keeps losing races is given up on after this many runs.
constexpr int maxTransactionRuns = 20;
// How long an SQLite statement waits for another process's write lock.
constexpr int sqliteBusyTimeoutMs = 10'000;

} // namespace

Database::Database(const QString &connectionName) : m_connectionName(connectionName) {}

Database::~Database()
{
    if (!m_db.isValid())
        return;
    m_db.close();
    // The member still refers to the connection, and Qt warns that it is in use if it is removed
    // before the last handle is gone.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool Database::open(const QString &sqlitePath)
{
    DatabaseLocation location;
    location.sqlitePath = sqlitePath;
    return open(location);
}

bool Database::open(const DatabaseLocation &location)
{
    m_location = location;
    m_dialect = SqlDialect(location.engine);
    m_db = QSqlDatabase::addDatabase(m_dialect.driverName(), m_connectionName);
    if (location.engine == DatabaseLocation::Engine::Sqlite) {
        m_db.setDatabaseName(location.sqlitePath);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(sqliteBusyTimeoutMs));
    } else {
        m_db.setHostName(location.host);
        m_db.setPort(location.port);
        m_db.setDatabaseName(location.name);
        m_db.setUserName(location.user);
        m_db.setPassword(location.password);
        m_db.setConnectOptions(location.connectOptions);
    }
    if (!m_db.open()) {
        m_errorText = m_db.lastError().text();
        return false;
    }
    try {
        for (const QString &statement : m_dialect.connectionSetup())
            run(statement);
    } catch (const DatabaseError &error) {
        m_errorText = QString::fromUtf8(error.what());
        return false;
    }
    return true;
}

void Database::underStartupLock(const std::function<void()> &work)
{
    // Where the lock is itself a transaction, the transactions that work opens become savepoints
    // of it, and nothing they did is kept until it commits.
    if (m_dialect.startupLockIsTransaction()) {
        inTransaction(work);
        return;
    }
    run(m_dialect.startupLock());
    try {
        work();
    } catch (...) {
        // A lock taken by a plain statement does not end with this function, so the failing path
        // has to give it back too.
        run(m_dialect.startupUnlock());
        throw;
    }
    run(m_dialect.startupUnlock());
}

int Database::schemaVersion()
{
    const QStringList statements = m_dialect.readSchemaVersion();
    for (const QString &statement : statements.mid(0, statements.size() - 1))
        run(statement);
    QSqlQuery query = run(statements.constLast());
    return query.next() ? query.value(0).toInt() : 0;
}

bool Database::migrate(const QList<Migration> &migrations)
{
    try {
        // The stored version is also the index of the next migration: with version 3 and five
        // entries, entries 3 and 4 run and store 4 and 5. New entries therefore belong at the end,
        // and old ones must keep their places. A version at or past the list's size runs nothing.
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
    try {
        inTransaction([&] {
            for (const QString &statement : statements)
                run(m_dialect.schemaStatement(statement));
            for (const QString &statement : m_dialect.writeSchemaVersion(version))
                run(statement);
        });
    } catch (const DatabaseError &error) {
        m_errorText = QStringLiteral("migration %1: %2").arg(version).arg(QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

void Database::inTransaction(const std::function<void()> &work)
{
    if (m_transactionDepth > 0)
        runSavepoint(work);
    else
        runTopLevelTransaction(work);
}

void Database::runTopLevelTransaction(const std::function<void()> &work)
{
    for (int attempt = 1;; ++attempt) {
        // Raised before work runs, so that an inTransaction() call inside it takes the savepoint
        // path; each way out lowers it again.
        ++m_transactionDepth;
        try {
            run(m_dialect.beginTransaction());
            work();
            // COMMIT is inside the try because a conflict may show up only there, and then the run
            // is repeated like any other.
            run(QStringLiteral("COMMIT"));
            --m_transactionDepth;
            return;
        } catch (const TransactionConflict &) {
            --m_transactionDepth;
            m_db.rollback();
            if (attempt == maxTransactionRuns)
                throw;
        } catch (...) {
            --m_transactionDepth;
            m_db.rollback();
            throw;
        }
    }
}

void Database::runSavepoint(const std::function<void()> &work)
{
    // The depth makes names differ between levels: nested_1 directly inside the transaction,
    // nested_2 inside that. Savepoints that follow one another can reuse a name, as the earlier
    // one is released first.
    const QString name = QStringLiteral("nested_%1").arg(m_transactionDepth);
    run(QStringLiteral("SAVEPOINT ") + name);
    ++m_transactionDepth;
    try {
        work();
    } catch (const TransactionConflict &) {
        // There is no rollback to the savepoint here: the conflict travels up to
        // runTopLevelTransaction(), which undoes everything.
        --m_transactionDepth;
        throw; // the whole transaction runs again
    } catch (...) {
        --m_transactionDepth;
        // ROLLBACK TO undoes the work but leaves the savepoint in place, so RELEASE is needed to
        // remove it. The outer transaction can then go on if its work catches the exception.
        run(QStringLiteral("ROLLBACK TO ") + name);
        run(QStringLiteral("RELEASE ") + name);
        throw;
    }
    --m_transactionDepth;
    run(QStringLiteral("RELEASE ") + name);
}

QSqlQuery Database::run(const QString &sql, const QVariantList &values)
{
    QVariantList bound;
    for (const QVariant &value : values) {
        // A truth value is stored as 0 or 1 in both engines' integer columns.
        bound.append(value.typeId() == QMetaType::Bool ? QVariant(int(value.toBool())) : value);
    }
    QSqlQuery query(m_db);
    // Statements without values are sent as they stand (PostgreSQL prepares no transaction
    // control, schema change or setting), and so are PostgreSQL's with their values in.
    if (values.isEmpty() || m_dialect.sendsValuesAsLiterals()) {
        if (!query.exec(values.isEmpty() ? sql : withLiterals(sql, bound)))
            fail(query.lastError());
        return query;
    }
    if (!query.prepare(sql))
        fail(query.lastError());
    for (const QVariant &value : std::as_const(bound))
        query.addBindValue(value);
    if (!query.exec())
        fail(query.lastError());
    return query;
}

QString Database::withLiterals(const QString &sql, const QVariantList &values) const
{
    // Every ? outside quotes is the next value, as the driver writes it (null texts and byte
    // arrays as NULL, as when bound).
    QString statement;
    qsizetype next = 0;
    QChar quote;
    for (const QChar c : sql) {
        // A doubled quote inside a literal needs no case of its own: in 'it''s ?' the second quote
        // closes and the third opens again, so the ? stays text.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            if (next == values.size())
                throw DatabaseError("more placeholders than values in: " + sql.toStdString());
            const QVariant &value = values.at(next++);
            // The field carries the value's type even when it is null; formatValue() writes a
            // field left unset as NULL and formats the others by their type.
            QSqlField field(QString(), value.metaType());
            const bool isNull = value.isNull()
                || (value.typeId() == QMetaType::QString && value.toString().isNull())
                || (value.typeId() == QMetaType::QByteArray && value.toByteArray().isNull());
            if (!isNull)
                field.setValue(value);
            statement += m_db.driver()->formatValue(field);
            continue;
        }
        statement += c;
    }
    if (next != values.size())
        throw DatabaseError("more values than placeholders in: " + sql.toStdString());
    return statement;
}

void Database::fail(const QSqlError &error)
{
    const std::string text = error.text().toStdString();
    if (m_dialect.isConflict(error))
        throw TransactionConflict(text);
    throw DatabaseError(text);
}

} // namespace server
