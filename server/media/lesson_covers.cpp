/*
 * Checks the disk on each call, so an added or removed cover changes the very next answer.
 */
#include "server/media/lesson_covers.h"

#include "server/media/media_library.h"
#include "server/media/media_link_signer.h"

namespace server {

QString LessonCovers::coverUrl(const QString &lessonId) const
{
    if (!m_library.filePath(lessonId, fileName))
        return QStringLiteral("");
    return m_signer.signedUrl(lessonId, fileName);
}

} // namespace server
