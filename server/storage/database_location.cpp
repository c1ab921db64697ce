/*
 * Reads the text of --database into a DatabaseLocation and renders one for messages. The prefix
 * chooses the engine: a PostgreSQL URL is taken apart with QUrl, and anything else is an SQLite
 * path.
 */
#include "server/storage/database_location.h"

#include <QUrl>
#include <QUrlQuery>

namespace server {

std::optional<DatabaseLocation> DatabaseLocation::parse(const QString &text, QString *error)
{
    DatabaseLocation location;
    if (!text.startsWith(QLatin1String("postgresql://"))
        && !text.startsWith(QLatin1String("postgres://"))) {
        // mid(7) drops the sqlite: prefix, so sqlite:data.db and data.db name the same file.
        location.sqlitePath = text.startsWith(QLatin1String("sqlite:")) ? text.mid(7) : text;
        if (location.sqlitePath.isEmpty()) {
            *error = QStringLiteral("--database sqlite: needs a file path");
            return std::nullopt;
        }
        return location;
    }
    const QUrl url(text, QUrl::StrictMode);
    location.engine = Engine::Postgresql;
    location.host = url.host();
    location.port = url.port(-1);
    // The URL path starts with a slash, so /school gives school. A second slash would stay in the
    // name, which the check below refuses.
    location.name = url.path().mid(1);
    location.user = url.userName();
    location.password = url.password();
    if (!url.isValid() || location.host.isEmpty() || location.name.isEmpty()
        || location.name.contains(u'/')) {
        *error = QStringLiteral("--database takes postgresql://[USER[:PASSWORD]@]HOST[:PORT]/NAME");
        return std::nullopt;
    }
    QStringList options;
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // Qt's driver splits options at ';' and hands each to libpq as it stands.
        if (key.isEmpty() || key.contains(u'=') || key.contains(u';') || key.contains(u' ')
            || value.contains(u';') || value.contains(u' ')) {
            *error = QStringLiteral("--database: option %1 cannot be passed on").arg(key);
            return std::nullopt;
        }
        options.append(key + u'=' + value);
    }
    location.connectOptions = options.join(u';');
    return location;
}

QString DatabaseLocation::describe() const
{
    if (engine == Engine::Sqlite)
        return sqlitePath;
    // A negative port means that none was given and is left out; user name, password and options
    // are not written.
    return QStringLiteral("postgresql://%1%2/%3")
        .arg(host, port < 0 ? QString() : QStringLiteral(":%1").arg(port), name);
}

} // namespace server
