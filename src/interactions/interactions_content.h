#pragma once

#include "interactions/discussion_entry.h"
#include "interactions/timeline_entry.h"

#include <QList>
#include <QStringList>

// Everything one `listLessonInteractions` answer says about a lesson, read tolerantly: each
// list on its own, so that one that is malformed (not a list) reads as empty while the others
// load, and each bounded to its first `listCap` entries (the backend sends the newest first).
struct InteractionsContent
{
    // Far more than a student scrolls through, and still a small model.
    static constexpr int listCap = 2000;

    QStringList comments;              // danmaku texts, in the backend's order
    QList<TimelineEntry> timeline;     // notes, then bookmarks, sorted by position
    QList<DiscussionEntry> discussions; // in the backend's order
    int rating = 0;                    // 0 ... 5; 0 = not rated

    // Ages of posts are measured at `nowMs`.
    static InteractionsContent fromReply(const Json &reply, qint64 nowMs);
};

// The score of a `rating` object clamped to 0 ... 5; 0 for anything else.
int ratingOf(const Json &rating);
