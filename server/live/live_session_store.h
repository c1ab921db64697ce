#pragma once

#include <QString>

namespace server {

class Database;

// The streams behind live sessions (table live_sessions).
class LiveSessionStore
{
public:
    explicit LiveSessionStore(Database &database) : m_database(database) {}

    // The media folder the session streams from; empty when none is configured.
    QString mediaFolderOf(const QString &liveId);

private:
    Database &m_database;
};

} // namespace server
