#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <optional>

// One entry of the learning archive: a bookmark, or a picture the backend rendered (a cloud
// capture, which carries its job).
struct ArchiveItem
{
    QString id;
    QString lessonTitle; // as sent; may be empty
    std::optional<QString> title; // nothing when the backend sent none
    QString note;
    qint64 positionMs = 0;
    qint64 createdAt = 0; // epoch milliseconds; 0 when unknown
    QString courseId;
    QString lessonId;
    std::optional<QString> captureJobId; // present (even empty) only for cloud captures

    static ArchiveItem fromJson(const Json &object);

    bool isCapture() const { return captureJobId.has_value(); }
    // The group heading: the lesson title, or "未命名课节".
    QString groupTitle() const;
    // The card's title: the title as sent (even empty), or "画面收藏" without one.
    QString displayTitle() const;
    // The note and the creation time ("MM-dd HH:mm", local), the present ones joined by " · ".
    QString detail() const;
    // "mm:ss" under one hour, "h:mm:ss" from one hour on (hours not padded).
    QString timeCode() const;
};

// Newest first (a missing time counts as 0), then grouped by lesson: the groups in the order
// in which each lesson first occurs, the items of a group in time order.
QList<ArchiveItem> arrangeArchive(QList<ArchiveItem> items);
