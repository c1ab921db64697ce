#pragma once

#include "core/json.h"

#include <QString>

namespace server {

class Database;

// Time-point bookmarks ("截图标记") of lessons; each account sees and changes only its own.
class SnapshotStore
{
public:
    explicit SnapshotStore(Database &database) : m_database(database) {}

    // Stores a bookmark and gives its id. durationMs is the video's length as the player
    // knew it, 0 when unknown.
    QString add(qint64 accountRef, qint64 lessonRef, qint64 positionMs, qint64 durationMs,
                const QString &title, const QString &note, qint64 nowMs);
    // Changes the title and note of the account's bookmark; false, changing nothing, when
    // the account has no such bookmark.
    bool update(qint64 accountRef, const QString &snapshotId, const QString &title,
                const QString &note);
    // Deletes the account's bookmark; false when the account has no such bookmark.
    bool remove(qint64 accountRef, const QString &snapshotId);

    // The account's bookmarks on the lesson by position: id, positionMs, title, note,
    // imageUrl (always empty: a bookmark keeps no picture), createdAt.
    Json ofLesson(qint64 accountRef, qint64 lessonRef);
    // Every bookmark of the account, newest first, as learning-archive items: the above
    // plus lessonTitle, lessonId and courseId.
    Json archive(qint64 accountRef);

private:
    Database &m_database;
};

} // namespace server
