#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

namespace server {
class Database;
}

// A fresh database of its own for a test's servers, on the engine the test run chose:
// an SQLite file in a temporary folder, or, when VELTRANO_TEST_DATABASE is "postgresql", a
// new database on the test PostgreSQL that scripts/cluster started (VELTRANO_TEST_POSTGRESQL
// names its folder), dropped at the end. Without that PostgreSQL it is not valid, and the
// test that needs it fails.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool isValid() const { return m_errorString.isEmpty(); }
    QString errorString() const { return m_errorString; }
    // Several servers may use it at once (PostgreSQL).
    bool isShared() const { return !m_postgresqlName.isEmpty(); }
    // What --database takes.
    QString argument() const { return m_argument; }
    // The SQLite file; empty on PostgreSQL.
    QString sqliteFile() const;
    // Everything the database holds, to look for what must not be kept: the SQLite file's
    // bytes with its write-ahead log (free space included), or every value of every table
    // on PostgreSQL.
    QByteArray everythingStored() const;
    // Opens database on it, as a connection of its own; false (with a warning) when it
    // cannot.
    bool open(server::Database &database) const;
    // A link secret file for every server on this database.
    QString secretFile() const;

    // Every row that sql (with values bound) gives, read through a connection of its own
    // while servers may be running.
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {}) const;
    // The first column of those rows, as texts.
    QStringList columnOne(const QString &sql, const QVariantList &values = {}) const;

private:
    QTemporaryDir m_dir;
    QString m_argument;
    QString m_postgresqlName;
    QString m_errorString;
};
