#pragma once

#include <QString>
#include <optional>

namespace server {

// Where the server keeps its data, as --database gives it: an SQLite file of this machine
// ("sqlite:PATH", or a bare PATH), or a PostgreSQL database that several instances share
// ("postgresql://[USER[:PASSWORD]@]HOST[:PORT]/NAME[?OPTION=VALUE&...]", the options being
// libpq's, such as passfile or sslmode).
struct DatabaseLocation
{
    enum class Engine { Sqlite, Postgresql };

    Engine engine = Engine::Sqlite;
    QString sqlitePath;
    QString host;
    int port = -1; // -1: libpq's default
    QString name;
    QString user;
    QString password;
    QString connectOptions; // "key=value;key=value", as Qt's driver takes them

    // nullopt with the reason in error for a text that names no database.
    static std::optional<DatabaseLocation> parse(const QString &text, QString *error);

    // Several server instances can use it at once.
    bool isShared() const { return engine == Engine::Postgresql; }
    // For messages and logs: the file, or the server and database, never the password.
    QString describe() const;
};

} // namespace server
