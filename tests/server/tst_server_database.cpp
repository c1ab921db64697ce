#include "server/storage/database.h"
#include "server/storage/schema_migrations.h"

#include <QTemporaryDir>
#include <QtTest>

using server::Database;
using server::DatabaseError;
using server::schemaMigrations;

// Schema migrations: applied once, in order, each one whole or not at all.
class TstServerDatabase : public QObject
{
    Q_OBJECT

private slots:
    void freshDatabaseGetsTheWholeSchema();
    void reopenAppliesOnlyNewMigrations();
    void failedMigrationLeavesNoTrace();
    void valuesAreBoundNotPasted();

private:
    QString freshPath();
    QTemporaryDir m_dir;
    int m_files = 0;
};

QString TstServerDatabase::freshPath()
{
    return m_dir.filePath(QStringLiteral("db%1.sqlite").arg(++m_files));
}

namespace {

QStringList columnOne(Database &database, const QString &sql)
{
    QStringList values;
    QSqlQuery query = database.run(sql);
    while (query.next())
        values << query.value(0).toString();
    return values;
}

} // namespace

void TstServerDatabase::freshDatabaseGetsTheWholeSchema()
{
    Database database;
    QVERIFY(database.open(freshPath()));
    QVERIFY2(database.migrate(schemaMigrations()), qPrintable(database.errorText()));
    QCOMPARE(database.schemaVersion(), schemaMigrations().size());
    QCOMPARE(columnOne(database, "SELECT key || '=' || value FROM app_config ORDER BY key"),
             QStringList({"latestVersion=1.1.15", "minVersion=1.0.0"}));
}

void TstServerDatabase::reopenAppliesOnlyNewMigrations()
{
    const QString path = freshPath();
    const QList<Database::Migration> first = {
        {"CREATE TABLE t (v TEXT)", "INSERT INTO t VALUES ('from 1')"},
    };
    {
        Database database;
        QVERIFY(database.open(path));
        QVERIFY(database.migrate(first));
        database.run("INSERT INTO t VALUES ('user data')");
    }
    Database database;
    QVERIFY(database.open(path));
    QVERIFY(database.migrate(first + QList<Database::Migration>{{"INSERT INTO t VALUES ('from 2')"}}));
    QCOMPARE(database.schemaVersion(), 2);
    QCOMPARE(columnOne(database, "SELECT v FROM t ORDER BY rowid"),
             QStringList({"from 1", "user data", "from 2"}));
}

void TstServerDatabase::failedMigrationLeavesNoTrace()
{
    Database database;
    QVERIFY(database.open(freshPath()));
    const QList<Database::Migration> migrations = {
        {"CREATE TABLE t (v TEXT)"},
        {"INSERT INTO t VALUES ('half done')", "THIS IS NOT SQL"},
        {"INSERT INTO t VALUES ('never reached')"},
    };
    QVERIFY(!database.migrate(migrations));
    QVERIFY(database.errorText().contains("migration 2"));
    QCOMPARE(database.schemaVersion(), 1);
    QCOMPARE(columnOne(database, "SELECT v FROM t"), QStringList());
}

void TstServerDatabase::valuesAreBoundNotPasted()
{
    Database database;
    QVERIFY(database.open(freshPath()));
    QVERIFY(database.migrate({{"CREATE TABLE t (v TEXT)"}}));
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
    database.run("INSERT INTO t VALUES (?)", {hostile});
    QCOMPARE(columnOne(database, "SELECT v FROM t"), QStringList({hostile}));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, database.run("SELECT * FROM missing_table"));
}

QTEST_GUILESS_MAIN(TstServerDatabase)
#include "tst_server_database.moc"
