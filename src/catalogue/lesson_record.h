#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <chrono>
#include <optional>

// One video lesson of a course. Playback fills the addresses after authorisation; the
// progress fields hold the last known position of the account in this lesson.
struct LessonRecord
{
    QString title = QStringLiteral("课程章节");
    QString durationText;
    bool published = true;
    QString groupName;
    QString lessonId;
    QString fileId;
    QString playUrl;
    QString streamUrl;
    QString coverUrl;
    QString subtitleUrl;
    std::chrono::milliseconds savedPosition{0};
    std::chrono::milliseconds savedDuration{0};
    qint64 progressUpdatedAtMs = 0;
    bool completed = false;

    // The fields a copy may replace; unset ones are kept.
    struct Changes
    {
        std::optional<QString> playUrl;
        std::optional<QString> streamUrl;
        std::optional<QString> subtitleUrl;
        std::optional<std::chrono::milliseconds> savedPosition;
        std::optional<std::chrono::milliseconds> savedDuration;
        std::optional<qint64> progressUpdatedAtMs;
        std::optional<bool> completed;
    };
    LessonRecord withChanges(const Changes &changes) const;

    // Reads one lesson object; nullopt when its status withdraws it.
    static std::optional<LessonRecord> fromJson(const Json &lesson);

    bool operator==(const LessonRecord &) const = default;
};

// The lessons of an array, in order; non-objects and withdrawn lessons are skipped.
QList<LessonRecord> parseLessons(const Json &value);
