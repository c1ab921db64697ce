#pragma once

#include "core/json.h"

#include <QString>

namespace server {

class Database;

// The app configuration that getAppConfig publishes, kept as key/value rows. Keys are
// disabled (true|false), minVersion, latestVersion, notice, downloadUrls.windows and
// downloadUrl; an unset key is left out of the published object.
class AppConfigStore
{
public:
    explicit AppConfigStore(Database &database) : m_database(database) {}

    // Stores value under key, or removes the key when value is empty. False with a
    // reason in error for an unknown key or a malformed value.
    bool set(const QString &key, const QString &value, QString *error);

    // The configuration object as the client reads it, keys in their fixed order.
    Json published();

private:
    Database &m_database;
};

} // namespace server
