/*
 * Gives a test a database of its own and reads back what was stored in it. The constructor either
 * names an SQLite file in the temporary folder or creates a PostgreSQL database through
 * administer(), which the destructor drops again. A filled m_postgresqlName marks the second case,
 * and the other methods choose their way by it through isShared(). rows() opens a new connection
 * for each call; columnOne() and the PostgreSQL side of everythingStored() are built on it.
 */
#include "support/test_database.h"

#include "server/storage/database.h"

#include <QFile>
#include <QSqlRecord>
#include <QUuid>
#include <atomic>

namespace {

// Runs one statement on the test PostgreSQL's own database, to make or drop another one.
bool administer(const QString &serverUrl, const QString &statement, QString *error)
{
    static std::atomic<int> connections = 0;
    QString parseError;
    const std::optional<server::DatabaseLocation> location =
        server::DatabaseLocation::parse(serverUrl, &parseError);
    if (!location) {
        *error = parseError;
        return false;
    }
    // The counter gives each call a connection name not used before, also when calls come from
    // several threads.
    server::Database admin(QStringLiteral("test-admin-%1").arg(++connections));
    if (!admin.open(*location)) {
        *error = admin.errorText();
        return false;
    }
    try {
        admin.run(statement);
    } catch (const server::DatabaseError &failure) {
        *error = QString::fromUtf8(failure.what());
        return false;
    }
    return true;
}

QString postgresqlServerUrl(QString *error)
{
    const QString dir = qEnvironmentVariable("VELTRANO_TEST_POSTGRESQL");
    QFile url(dir + QStringLiteral("/url"));
    // With the variable empty the path would be "/url" at the file system root, so that case is
    // refused before opening.
    if (dir.isEmpty() || !url.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no test PostgreSQL: VELTRANO_TEST_POSTGRESQL (%1) holds no url; "
                                "scripts/cluster postgres-up starts one")
                     .arg(dir);
        return {};
    }
    return QString::fromUtf8(url.readAll()).trimmed();
}

} // namespace

TestDatabase::TestDatabase()
{
    // Any other value, or none, selects SQLite. Only the path is set here; the file is not created
    // yet.
    if (qEnvironmentVariable("VELTRANO_TEST_DATABASE") != QLatin1String("postgresql")) {
        m_argument = QStringLiteral("sqlite:") + sqliteFile();
        return;
    }
    const QString serverUrl = postgresqlServerUrl(&m_errorString);
    if (serverUrl.isEmpty())
        return;
    // Id128 writes the UUID as 32 hex digits without braces or hyphens, so the name can stand
    // unquoted in the SQL.
    const QString name = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128);
    if (!administer(serverUrl, QStringLiteral("CREATE DATABASE %1").arg(name), &m_errorString))
        return;
    // Set only once the database exists, so the destructor never tries to drop one that was not
    // made.
    m_postgresqlName = name;
    // The server's URL with its database name in place of the cluster's own.
    m_argument = QString(serverUrl).replace(QStringLiteral("/veltrano?"), u'/' + name + u'?');
}

TestDatabase::~TestDatabase()
{
    if (!isShared())
        return;
    QString error;
    // FORCE ends connections still open to the database, which would otherwise make the drop fail.
    administer(postgresqlServerUrl(&error),
               QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_postgresqlName),
               &error);
}

QString TestDatabase::sqliteFile() const
{
    return isShared() ? QString() : m_dir.filePath(QStringLiteral("server.sqlite"));
}

QByteArray TestDatabase::everythingStored() const
{
    QByteArray stored;
    if (!isShared()) {
        // Recent commits may be in the write-ahead log alone. A file that cannot be opened, such
        // as a log that does not exist, is skipped.
        for (const QString &path : {sqliteFile(), sqliteFile() + QStringLiteral("-wal")}) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                stored += file.readAll();
        }
        return stored;
    }
    const QStringList tables = columnOne(QStringLiteral(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = 'public'"));
    for (const QString &table : tables) {
        // Each value ends with a newline, so a search cannot match across the border of two
        // values.
        for (const QVariantList &row : rows(QStringLiteral("SELECT * FROM %1").arg(table))) {
            for (const QVariant &value : row)
                stored += value.toByteArray() + '\n';
        }
    }
    return stored;
}

QString TestDatabase::secretFile() const
{
    const QString path = m_dir.filePath(QStringLiteral("link-secret"));
    QFile file(path);
    // Written on the first call only; later calls return the same file, so all servers on this
    // database read one secret.
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write(QUuid::createUuid().toByteArray(QUuid::Id128));
    return path;
}

bool TestDatabase::open(server::Database &database) const
{
    // Starts with the constructor's error, so the warning for an invalid database tells why it was
    // never made; a failed parse puts its own reason there.
    QString error = m_errorString;
    const std::optional<server::DatabaseLocation> location =
        isValid() ? server::DatabaseLocation::parse(m_argument, &error) : std::nullopt;
    if (location && database.open(*location))
        return true;
    qWarning("cannot open the test database: %s",
             qPrintable(location ? database.errorText() : error));
    return false;
}

QList<QVariantList> TestDatabase::rows(const QString &sql, const QVariantList &values) const
{
    static std::atomic<int> connections = 0;
    QList<QVariantList> rows;
    server::Database peek(QStringLiteral("test-peek-%1").arg(++connections));
    if (!open(peek))
        return rows;
    // The query is declared after its connection and so is destroyed before it. A failed open has
    // already returned an empty list, which looks the same as no rows.
    QSqlQuery query = peek.run(sql, values);
    while (query.next()) {
        QVariantList row;
        for (int column = 0; column < query.record().count(); ++column)
            row.append(query.value(column));
        rows.append(row);
    }
    return rows;
}

QStringList TestDatabase::columnOne(const QString &sql, const QVariantList &values) const
{
    QStringList column;
    // A NULL becomes an empty text, so the list keeps one entry per row.
    for (const QVariantList &row : rows(sql, values))
        column << row.value(0).toString();
    return column;
}
