#pragma once

#include "core/json.h"

#include <QString>

namespace server {

class Database;

// Notes pinned to a position of a lesson; each account sees and changes only its own.
class NoteStore
{
public:
    explicit NoteStore(Database &database) : m_database(database) {}

    // Stores a new note and gives its id.
    QString add(qint64 accountRef, qint64 lessonRef, qint64 positionMs, const QString &content,
                qint64 nowMs);
    // Changes the account's note noteId of that lesson; false, changing nothing, when the
    // account has no such note there.
    bool update(qint64 accountRef, qint64 lessonRef, const QString &noteId, qint64 positionMs,
                const QString &content, qint64 nowMs);
    // Deletes the account's note noteId; false when the account has no such note.
    bool remove(qint64 accountRef, const QString &noteId);

    // The account's notes on the lesson by position: id, positionMs, content, createdAt,
    // updatedAt.
    Json ofLesson(qint64 accountRef, qint64 lessonRef);

private:
    Database &m_database;
};

} // namespace server
