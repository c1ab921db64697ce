/*
 * Reads a live session's media folder by its id; a missing row and a null folder both give an
 * empty string.
 */
#include "server/live/live_session_store.h"

#include "server/storage/database.h"

namespace server {

QString LiveSessionStore::mediaFolderOf(const QString &liveId)
{
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT media_folder FROM live_sessions WHERE live_id = ?"), {liveId});
    return query.next() ? query.value(0).toString() : QString();
}

} // namespace server
