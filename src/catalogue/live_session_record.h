#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

// One scheduled live class of the account, as the sign-in answer lists it.
struct LiveSessionRecord
{
    QString id;
    QString courseId;
    QString classId;
    QString title = QStringLiteral("岚舟教育直播课");
    QString subtitle;
    QString schoolName;
    QString className = QStringLiteral("课程班级");
    QString teacher = QStringLiteral("岚舟教育教研组");
    QString startsAtText = QStringLiteral("待开播");
    int online = 0;
    int reserved = 0;
    int handoutCount = 0;
    QString streamName;
    QString status = QStringLiteral("planning");
    bool recordEnabled = true;

    // Reads one session object; every field falls back to its default.
    static LiveSessionRecord fromJson(const Json &session);

    bool operator==(const LiveSessionRecord &) const = default;
};

// The sessions of an array, in order; non-objects are skipped, a non-array gives none.
QList<LiveSessionRecord> parseLiveSessions(const Json &value);
