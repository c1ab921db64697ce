/*
 * Turns one archive record from the backend into an ArchiveItem, derives the texts its card shows,
 * and sorts a list for display. fromJson replaces negative numbers with 0, so the text methods can
 * rely on a position and time that are not negative. arrangeArchive groups by groupTitle(), so all
 * entries without a lesson title fall into one group.
 */
#include "interactions/archive_item.h"

#include "core/tolerant_readers.h"

#include <QDateTime>
#include <algorithm>

ArchiveItem ArchiveItem::fromJson(const Json &object)
{
    ArchiveItem item;
    item.id = cleanText(fieldOf(object, "id"));
    item.lessonTitle = cleanText(fieldOf(object, "lessonTitle"));
    // A null title stays unset, so displayTitle() uses its fallback, while an empty string that
    // was sent is kept as it is.
    if (const Json &title = fieldOf(object, "title"); !title.is_null())
        item.title = cleanText(title);
    item.note = cleanText(fieldOf(object, "note"));
    item.positionMs = std::max<qint64>(readInt(fieldOf(object, "positionMs")), 0);
    const Json &created = fieldOf(object, "createdAt");
    // Without a number createdAt stays 0, which detail() takes as unknown and shows no date for.
    if (holdsNumber(created))
        item.createdAt = std::max<qint64>(qint64(readNumber(created)), 0);
    item.courseId = cleanText(fieldOf(object, "courseId"));
    item.lessonId = cleanText(fieldOf(object, "lessonId"));
    if (const Json &job = fieldOf(object, "captureJobId"); !job.is_null())
        item.captureJobId = cleanText(job);
    return item;
}

QString ArchiveItem::groupTitle() const
{
    return lessonTitle.isEmpty() ? QStringLiteral("未命名课节") : lessonTitle;
}

QString ArchiveItem::displayTitle() const
{
    return title.value_or(QStringLiteral("画面收藏"));
}

QString ArchiveItem::detail() const
{
    QStringList parts;
    if (!note.isEmpty())
        parts.append(note);
    if (createdAt > 0)
        parts.append(QDateTime::fromMSecsSinceEpoch(createdAt).toLocalTime().toString(QStringLiteral("MM-dd HH:mm")));
    return parts.join(QStringLiteral(" · "));
}

QString ArchiveItem::timeCode() const
{
    const qint64 seconds = positionMs / 1000;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    // 3725000 ms gives 3725 s: minutes 62 % 60 = 2 and seconds 5 make "02:05", and the hour then
    // makes it "1:02:05".
    const QString minutesSeconds = two(seconds / 60 % 60) + QLatin1Char(':') + two(seconds % 60);
    if (seconds < 3600)
        return minutesSeconds;
    return QString::number(seconds / 3600) + QLatin1Char(':') + minutesSeconds;
}

QList<ArchiveItem> arrangeArchive(QList<ArchiveItem> items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const ArchiveItem &a, const ArchiveItem &b) { return a.createdAt > b.createdAt; });
    // Collected after the time sort, so the lesson with the newest entry comes first.
    QStringList groups;
    for (const ArchiveItem &item : items) {
        if (!groups.contains(item.groupTitle()))
            groups.append(item.groupTitle());
    }
    // Must be stable: entries of one lesson compare equal here and keep their newest-first order
    // from the first sort.
    std::stable_sort(items.begin(), items.end(), [&](const ArchiveItem &a, const ArchiveItem &b) {
        return groups.indexOf(a.groupTitle()) < groups.indexOf(b.groupTitle());
    });
    return items;
}
