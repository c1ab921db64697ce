#pragma once

#include <QList>
#include <QString>

namespace server {

class Database;

// Fills a database that holds no accounts yet with the demo accounts, classes, courses,
// progress, materials, service groups and live sessions (listed for people in
// server/DEMO_ACCOUNTS.md). Gives false, changing nothing, when accounts already exist.
// Throws DatabaseError when a statement fails; the whole seed is then rolled back.
bool seedDemoData(Database &database, qint64 nowMs);

// A demo lesson that scripts/make-media makes media for: its folder is the lesson id.
struct DemoMedia
{
    QString lessonId;
    QString title;
    qint64 durationMs = 0;
    QString subtitleFile; // "subtitle.vtt", ".srt" or ".ass"; empty: none
};

// The published demo lessons that have something to play, in catalogue order.
QList<DemoMedia> demoMediaPlan();

} // namespace server
