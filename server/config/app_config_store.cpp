/*
 * Validates, stores and publishes app settings as text rows in app_config. knownKeys ties both
 * directions together: set refuses keys missing from it and published walks it, so a new setting
 * needs an entry there before it can be stored or sent.
 */
#include "server/config/app_config_store.h"

#include "server/storage/database.h"

#include <QHash>

namespace server {

namespace {

// Stored keys in the order they are published.
const QStringList &knownKeys()
{
    static const QStringList keys = {
        QStringLiteral("disabled"),    QStringLiteral("minVersion"),
        QStringLiteral("latestVersion"), QStringLiteral("notice"),
        QStringLiteral("downloadUrls.windows"), QStringLiteral("downloadUrl"),
    };
    return keys;
}

} // namespace

bool AppConfigStore::set(const QString &key, const QString &value, QString *error)
{
    if (!knownKeys().contains(key)) {
        *error = QStringLiteral("unknown configuration key: %1").arg(key);
        return false;
    }
    // An empty value passes here because it asks for removal, handled below.
    if (key == u"disabled" && !value.isEmpty() && value != u"true" && value != u"false") {
        *error = QStringLiteral("disabled takes true or false");
        return false;
    }
    if (value.isEmpty())
        m_database.run(QStringLiteral("DELETE FROM app_config WHERE key = ?"), {key});
    else
        m_database.run(QStringLiteral("INSERT INTO app_config (key, value) VALUES (?, ?)"
                                      " ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
                       {key, value});
    return true;
}

Json AppConfigStore::published()
{
    QHash<QString, QString> stored;
    QSqlQuery query = m_database.run(QStringLiteral("SELECT key, value FROM app_config"));
    while (query.next())
        stored.insert(query.value(0).toString(), query.value(1).toString());

    Json config = Json::object();
    // QHash has no dependable order, so the loop follows knownKeys; stored rows with other keys
    // are ignored.
    for (const QString &key : knownKeys()) {
        const auto it = stored.constFind(key);
        if (it == stored.constEnd())
            continue;
        // The text "true" becomes a JSON boolean, and the dotted key becomes a nested object:
        // downloadUrls.windows ends up as windows inside downloadUrls.
        if (key == u"disabled")
            config["disabled"] = *it == u"true";
        else if (key == u"downloadUrls.windows")
            config["downloadUrls"] = {{"windows", toStdString(*it)}};
        else
            config[toStdString(key)] = toStdString(*it);
    }
    return config;
}

} // namespace server
