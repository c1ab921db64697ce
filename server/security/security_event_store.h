#pragma once

#include <QString>

namespace server {

class Database;

// One risk a client reported.
struct SecurityEvent
{
    QString phone; // empty: unknown
    QString type;  // as the client sent it
    QString deviceId;
    QString platform;
    qint64 receivedAtMs = 0;
    // Sent with a live session, so that phone is the session's account; otherwise phone
    // is only what the client claimed.
    bool verified = false;
};

// The security event reports (table security_events).
class SecurityEventStore
{
public:
    explicit SecurityEventStore(Database &database) : m_database(database) {}

    void add(const SecurityEvent &event);

private:
    Database &m_database;
};

} // namespace server
