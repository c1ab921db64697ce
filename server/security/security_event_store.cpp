#include "server/security/security_event_store.h"

#include "server/storage/database.h"

namespace server {

void SecurityEventStore::add(const SecurityEvent &event)
{
    m_database.run(QStringLiteral("INSERT INTO security_events"
                                  " (phone, type, device_id, platform, received_at_ms, verified)"
                                  " VALUES (?, ?, ?, ?, ?, ?)"),
                   {event.phone, event.type, event.deviceId, event.platform, event.receivedAtMs,
                    event.verified});
}

} // namespace server
