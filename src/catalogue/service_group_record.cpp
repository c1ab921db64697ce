/*
 * Reads school service groups from JSON and words a group as one line of text. Elements that
 * ServiceGroupRecord::fromJson refuses are left out, so the parsed list may be shorter than the
 * array, but its order is kept.
 */
#include "catalogue/service_group_record.h"

#include "core/tolerant_readers.h"

#include <QStringList>

std::optional<ServiceGroupRecord> ServiceGroupRecord::fromJson(const Json &group)
{
    if (!group.is_object())
        return std::nullopt;
    ServiceGroupRecord record;
    record.groupId = firstText({{group, "id"}, {group, "serviceGroupId"}, {group, "groupId"}});
    record.schoolName = firstText({{group, "schoolName"}, {group, "targetSchoolName"}});
    // Either one is enough, so an accepted record may have an empty groupId.
    if (record.groupId.isEmpty() && record.schoolName.isEmpty())
        return std::nullopt;
    record.majorName = cleanText(fieldOf(group, "majorName"));
    record.directionName = cleanText(fieldOf(group, "directionName"));
    record.ownerName = firstText({{group, "ownerName"}, {group, "contact"}});
    record.qqGroup = cleanText(fieldOf(group, "qqGroup"));
    return record;
}

QList<ServiceGroupRecord> parseServiceGroups(const Json &value)
{
    QList<ServiceGroupRecord> groups;
    if (!value.is_array())
        return groups;
    for (const Json &element : value) {
        if (auto group = ServiceGroupRecord::fromJson(element))
            groups.append(std::move(*group));
    }
    return groups;
}

QString serviceGroupSummary(const ServiceGroupRecord &group)
{
    QStringList parts;
    for (const QString &part : {group.directionName, group.majorName, group.ownerName}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    // Kept out of the loop because of its prefix, which must not appear alone. With no direction,
    // major "自动化" and group "123", the line is "自动化 · 群 123".
    if (!group.qqGroup.isEmpty())
        parts.append(QStringLiteral("群 ") + group.qqGroup);
    return parts.join(QStringLiteral(" · "));
}
