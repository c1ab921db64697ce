#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <chrono>
#include <optional>

// One note or snapshot bookmark of a lesson, pinned to a position of its video.
struct TimelineEntry
{
    QString id; // the backend's identifier; may be empty
    QString text;
    std::chrono::milliseconds position{0};
    bool isSnapshot = false;
    QString imageUrl; // bookmarks only

    QString timeCode() const;
    // "截图标记 00:10" for a bookmark, the time code for a note.
    QString label() const;
    TimelineEntry withText(const QString &newText) const;
    bool operator==(const TimelineEntry &) const = default;

    // A note of the backend; nothing when its content is empty.
    static std::optional<TimelineEntry> fromNote(const Json &object);
    // A bookmark of the backend, never dropped: its text is the note, else the title, else
    // "截图标记".
    static TimelineEntry fromSnapshot(const Json &object);
};

// Ascending by position; entries at the same position keep their order.
void sortByPosition(QList<TimelineEntry> &entries);
