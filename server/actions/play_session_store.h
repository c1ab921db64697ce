#pragma once

#include <QString>

class Database;

// The plays that authPlayback authorised (table play_sessions); progress reports name
// one of them.
class PlaySessionStore
{
public:
    explicit PlaySessionStore(Database &database) : m_database(database) {}

    // Stores a new play of the lesson by the account and gives its id: "PS" and 32
    // hexadecimal digits from the secure generator, so ids cannot be guessed.
    QString issue(qint64 accountRef, qint64 lessonRef, qint64 nowMs);

private:
    Database &m_database;
};
