/*
 * Reads the row with id 1 of watermark_policy and turns it into the client's JSON object, querying
 * again on each call.
 */
#include "server/catalogue/watermark_policy_store.h"

#include "server/storage/database.h"

namespace server {

Json WatermarkPolicyStore::published()
{
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT policy_id, enabled, show_badge, show_phone, show_device, show_time,"
                       " opacity, color, density FROM watermark_policy WHERE id = 1"));
    if (!query.next())
        return Json::object();
    // Values are read by position, so a change to the SELECT's column order has to be matched in
    // these indexes.
    return {{"id", toStdString(query.value(0).toString())},
            {"enabled", query.value(1).toBool()},
            {"showBadge", query.value(2).toBool()},
            {"showPhone", query.value(3).toBool()},
            {"showDevice", query.value(4).toBool()},
            {"showTime", query.value(5).toBool()},
            {"opacity", query.value(6).toDouble()},
            {"color", toStdString(query.value(7).toString())},
            {"density", toStdString(query.value(8).toString())}};
}

} // namespace server
