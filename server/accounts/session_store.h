#pragma once

#include <QString>
#include <optional>

class Clock;

namespace server {

class Database;

// How sessions are made: the clock they are dated by and how long they live.
struct SessionPolicy
{
    const Clock &clock;
    qint64 ttlSeconds;
};

// One live session as the store found it.
struct SessionRow
{
    qint64 accountRef = 0;
    QString deviceId;
};

// Sign-in sessions. A token is 32 random bytes in hex, handed out once; only its SHA-256
// is stored, so a copy of the database does not let anybody resume a session.
class SessionStore
{
public:
    SessionStore(Database &database, const SessionPolicy &policy)
        : m_database(database), m_policy(policy)
    {
    }

    // Opens a session for the account on deviceId and gives its token.
    QString open(qint64 accountRef, const QString &deviceId);

    // The session of token while it is neither expired nor revoked.
    std::optional<SessionRow> find(const QString &token);

    // Ends the session of token at once; unknown tokens are ignored.
    void revoke(const QString &token);

private:
    Database &m_database;
    const SessionPolicy &m_policy;
};

} // namespace server
