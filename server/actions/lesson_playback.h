#pragma once

#include <QString>
#include <optional>

class Database;

// How one published lesson plays for one account: its playback mode, the client version
// it needs, its subtitle file, and whether the account holds a current entitlement to the
// lesson's course.
struct LessonPlayback
{
    qint64 lessonRef = 0;
    QString lessonId;      // also the name of the lesson's media folder
    QString mode;          // mp4_hls, hls, drm or none
    QString minAppVersion; // empty: any version
    QString subtitleFile;  // a file of the media folder; empty: none
    bool entitled = false;

    // nullopt when no published lesson has lessonId: unpublished lessons stay hidden.
    static std::optional<LessonPlayback> find(Database &database, const QString &lessonId,
                                              qint64 accountId, qint64 nowMs);
};
