/*
 * Lists the database's schema migrations, each entry being a group of SQL statements.
 */
#include "server/schema_migrations.h"

QList<Database::Migration> schemaMigrations()
{
    // Statement order matters: app_config must exist before its rows are inserted. Versions are
    // kept as text, and compared as text '1.1.15' would sort before '1.1.2'.
    return {
        // 1: app configuration and security event reports.
        {
            QStringLiteral("CREATE TABLE app_config ("
                           " key TEXT PRIMARY KEY,"
                           " value TEXT NOT NULL)"),
            QStringLiteral("INSERT INTO app_config (key, value) VALUES"
                           " ('minVersion', '1.0.0'), ('latestVersion', '1.1.15')"),
            QStringLiteral("CREATE TABLE security_events ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " phone TEXT,"
                           " type TEXT NOT NULL,"
                           " device_id TEXT,"
                           " platform TEXT,"
                           " received_at_ms INTEGER NOT NULL)"),
        },
    };
}
