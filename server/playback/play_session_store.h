#pragma once

#include <QString>
#include <optional>

namespace server {

class Database;

// One play that authPlayback authorised.
struct PlaySession
{
    qint64 lessonRef = 0;
    qint64 issuedAtMs = 0;
    qint64 watchedMs = 0; // the watched time of the progress reports counted for it
};

// The plays that authPlayback authorised (table play_sessions); progress reports name
// one of them.
class PlaySessionStore
{
public:
    explicit PlaySessionStore(Database &database) : m_database(database) {}

    // Stores a new play of the lesson by the account and gives its id: "PS" and 32
    // hexadecimal digits from the secure generator, so ids cannot be guessed.
    QString issue(qint64 accountRef, qint64 lessonRef, qint64 nowMs);

    // The play with that id when the account was given it.
    std::optional<PlaySession> find(const QString &playSessionId, qint64 accountRef);

private:
    Database &m_database;
};

} // namespace server
