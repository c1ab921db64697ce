#pragma once

#include "core/json.h"

#include <QString>

namespace server {

class Database;

// The danmaku posted on lessons; held ones wait for a moderator and are listed to nobody.
class DanmakuStore
{
public:
    explicit DanmakuStore(Database &database) : m_database(database) {}

    // Stores one danmaku and gives its id.
    QString add(qint64 accountRef, qint64 lessonRef, qint64 positionMs, const QString &content,
                bool held, qint64 nowMs);

    // The lesson's approved danmaku, newest first, at most `limit`, as the client reads
    // them: id, content, positionMs, createdAt.
    Json approved(qint64 lessonRef, int limit);

private:
    Database &m_database;
};

} // namespace server
