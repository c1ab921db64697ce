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

// How many unverified reports are taken in any window of time, from every client together.
struct ReportBudget
{
    int maxReports = 0;
    qint64 windowMs = 0;
};

// The security event reports (table security_events).
class SecurityEventStore
{
public:
    explicit SecurityEventStore(Database &database) : m_database(database) {}

    // Stores the event, unless it is unverified and the unverified reports stored within the
    // budget's window before it have used the budget up: false then. Counted from the table
    // in the same transaction as the insert, so that servers sharing the database take no
    // more together than one alone.
    bool add(const SecurityEvent &event, const ReportBudget &unverified);

private:
    Database &m_database;
};

} // namespace server
