/*
 * Stores reported risks, holding unverified ones to a budget; verified events skip the count and
 * do not use it up.
 */
#include "server/security/security_event_store.h"

#include "server/storage/database.h"

namespace server {

bool SecurityEventStore::add(const SecurityEvent &event, const ReportBudget &unverified)
{
    bool stored = false;
    m_database.inTransaction([&] {
        if (!event.verified) {
            // The bound is exclusive: with a window of 600000 ms, a report stored exactly that
            // long ago no longer counts. With maxReports at 60, 59 recent rows admit the event and
            // 60 refuse it.
            QSqlQuery recent = m_database.run(
                QStringLiteral("SELECT COUNT(*) FROM security_events WHERE verified = 0"
                               " AND received_at_ms > ?"),
                {event.receivedAtMs - unverified.windowMs});
            stored = recent.next() && recent.value(0).toInt() < unverified.maxReports;
            if (!stored)
                return;
        }
        m_database.run(QStringLiteral("INSERT INTO security_events"
                                      " (phone, type, device_id, platform, received_at_ms, verified)"
                                      " VALUES (?, ?, ?, ?, ?, ?)"),
                       {event.phone, event.type, event.deviceId, event.platform,
                        event.receivedAtMs, event.verified});
        stored = true;
    });
    return stored;
}

} // namespace server
