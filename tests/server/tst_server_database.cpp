/*
 * These tests drive Database against a test database each of them makes for itself, opening it
 * through TestDatabase and building tables with migrate(). Plain statements then go through run(),
 * whose failures surface as DatabaseError, while migrate() reports by its return value, with
 * errorText() for the message. Results are read back with columnOne() and compared as text.
 */
#include "server/storage/database.h"
#include "server/storage/schema_migrations.h"
#include "support/test_database.h"

#include <QtTest>

using server::Database;
using server::DatabaseError;
using server::schemaMigrations;

// Schema migrations: applied once, in order, each one whole or not at all; transactions
// nest; values are bound. On the engine the test run chose (SQLite or PostgreSQL).
class TstServerDatabase : public QObject
{
    Q_OBJECT

private slots:
    void freshDatabaseGetsTheWholeSchema();
    void reopenAppliesOnlyNewMigrations();
    void failedMigrationLeavesNoTrace();
    void innerTransactionFailsAlone();
    void valuesAreBoundNotPasted();
};

namespace {

// Gives the first column of each result row as text, in the order of the query, and an empty list
// when there are no rows. A failing statement throws out of run() before anything is read.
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
    const TestDatabase testDatabase;
    Database database;
    QVERIFY(testDatabase.open(database));
    QVERIFY2(database.migrate(schemaMigrations()), qPrintable(database.errorText()));
    QCOMPARE(database.schemaVersion(), schemaMigrations().size());
    QCOMPARE(columnOne(database, "SELECT key || '=' || value FROM app_config ORDER BY key"),
             QStringList({"latestVersion=1.1.15", "minVersion=1.0.0"}));
}

void TstServerDatabase::reopenAppliesOnlyNewMigrations()
{
    const TestDatabase testDatabase;
    const QList<Database::Migration> first = {
        {"CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)",
         "INSERT INTO t (v) VALUES ('from 1')"},
    };
    {
        // This block ends the first Database before the second one is opened, so the later
        // migration meets what is stored, including the row added after version 1.
        Database database(QStringLiteral("first"));
        QVERIFY(testDatabase.open(database));
        QVERIFY(database.migrate(first));
        database.run("INSERT INTO t (v) VALUES ('user data')");
    }
    Database database;
    QVERIFY(testDatabase.open(database));
    // The list repeats migration 1. Were it applied again, its CREATE TABLE would fail on the
    // existing t; only the second entry may run, which takes the version from 1 to 2.
    QVERIFY(database.migrate(first + QList<Database::Migration>{{"INSERT INTO t (v) VALUES ('from 2')"}}));
    QCOMPARE(database.schemaVersion(), 2);
    QCOMPARE(columnOne(database, "SELECT v FROM t ORDER BY id"),
             QStringList({"from 1", "user data", "from 2"}));
}

void TstServerDatabase::failedMigrationLeavesNoTrace()
{
    const TestDatabase testDatabase;
    Database database;
    QVERIFY(testDatabase.open(database));
    const QList<Database::Migration> migrations = {
        {"CREATE TABLE t (v TEXT)"},
        {"INSERT INTO t VALUES ('half done')", "THIS IS NOT SQL"},
        {"INSERT INTO t VALUES ('never reached')"},
    };
    QVERIFY(!database.migrate(migrations));
    // The message counts migrations from 1, so the list entry at index 1 is "migration 2".
    QVERIFY(database.errorText().contains("migration 2"));
    QCOMPARE(database.schemaVersion(), 1);
    // The table of migration 1 exists but is empty: the valid INSERT ahead of the broken statement
    // was undone, and migration 3 did not run.
    QCOMPARE(columnOne(database, "SELECT v FROM t"), QStringList());
}

void TstServerDatabase::innerTransactionFailsAlone()
{
    const TestDatabase testDatabase;
    Database database;
    QVERIFY(testDatabase.open(database));
    QVERIFY(database.migrate({{"CREATE TABLE t (v TEXT NOT NULL)"}}));
    database.inTransaction([&] {
        database.run("INSERT INTO t VALUES (?)", {QStringLiteral("outer")});
        QVERIFY_THROWS_EXCEPTION(DatabaseError, database.inTransaction([&] {
            database.run("INSERT INTO t VALUES (?)", {QStringLiteral("inner")});
            // NULL breaks the NOT NULL column, so this statement throws after "inner" was
            // inserted. The exception is caught inside the outer transaction, which must still
            // accept "after".
            database.run("INSERT INTO t VALUES (NULL)");
        }));
        database.run("INSERT INTO t VALUES (?)", {QStringLiteral("after")});
    });
    QCOMPARE(columnOne(database, "SELECT v FROM t ORDER BY v"), QStringList({"after", "outer"}));

    // A failure in the outer part undoes it all.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, database.inTransaction([&] {
        database.run("INSERT INTO t VALUES (?)", {QStringLiteral("lost")});
        database.run("INSERT INTO missing_table VALUES (1)");
    }));
    // Still the two rows "after" and "outer"; "lost" went with its transaction.
    QCOMPARE(columnOne(database, "SELECT COUNT(*) FROM t"), QStringList({"2"}));
}

void TstServerDatabase::valuesAreBoundNotPasted()
{
    const TestDatabase testDatabase;
    Database database;
    QVERIFY(testDatabase.open(database));
    QVERIFY(database.migrate({{"CREATE TABLE t (v TEXT)"}}));
    // Pasted into the statement, the quote would close the literal and the rest would drop the
    // table. Bound, the text must come back character for character.
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
    database.run("INSERT INTO t VALUES (?)", {hostile});
    QCOMPARE(columnOne(database, "SELECT v FROM t"), QStringList({hostile}));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, database.run("SELECT * FROM missing_table"));
}

QTEST_GUILESS_MAIN(TstServerDatabase)
#include "tst_server_database.moc"
