#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <optional>

// One school service group that a course belongs to.
struct ServiceGroupRecord
{
    QString groupId;
    QString schoolName;
    QString majorName;
    QString directionName;
    QString ownerName;
    QString qqGroup;

    // Reads one group object; nullopt when it has neither an id nor a school.
    static std::optional<ServiceGroupRecord> fromJson(const Json &group);

    bool operator==(const ServiceGroupRecord &) const = default;
};

QList<ServiceGroupRecord> parseServiceGroups(const Json &value);

// The group in one line: direction, major, owner and "群 <number>", the empty ones left
// out, joined by " · "; "" when all are empty.
QString serviceGroupSummary(const ServiceGroupRecord &group);
