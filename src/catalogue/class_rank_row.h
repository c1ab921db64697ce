#pragma once

#include <QString>

// One student on the class ranking by watched time. Other students' names arrive masked
// to one character and "同学"; the own row is named "我".
struct ClassRankRow
{
    int rank = 0;
    QString displayName;
    qint64 totalWatchMs = 0;
    bool isMe = false;
    bool operator==(const ClassRankRow &) const = default;
};
