/*
 * Turns service group records into rows of the keyed list model, with fallback texts for an empty
 * school name or summary.
 */
#include "screens/service_group_list.h"

#include "catalogue/service_group_record.h"

ServiceGroupList::ServiceGroupList(QObject *parent)
    : RowListModel({"title", "summary", "qqGroup"}, parent)
{
}

void ServiceGroupList::show(const QList<ServiceGroupRecord> &groups)
{
    QList<Row> rows;
    for (qsizetype index = 0; index < std::min(shownGroups, groups.size()); ++index) {
        const ServiceGroupRecord &group = groups.at(index);
        const QString summary = serviceGroupSummary(group);
        // The key is the position, so a different group at the same place updates that row instead
        // of replacing it.
        rows.append({QString::number(index),
                     {group.schoolName.isEmpty() ? QStringLiteral("院校服务组") : group.schoolName,
                      summary.isEmpty() ? QStringLiteral("服务信息待同步") : summary, group.qqGroup}});
    }
    replaceRows(rows);
}
