/*
 * Reads lessons from backend JSON and makes changed copies of them. parseLessons runs each array
 * element through LessonRecord::fromJson and keeps those that yield a record. fromJson leaves
 * playUrl and streamUrl empty; withChanges can set them later on a copy, together with newer
 * progress.
 */
#include "catalogue/lesson_record.h"

#include "core/tolerant_readers.h"

using std::chrono::milliseconds;

LessonRecord LessonRecord::withChanges(const Changes &changes) const
{
    LessonRecord copy = *this;
    // A set optional replaces the value even when it holds an empty text, zero or false, so an
    // address can be cleared this way.
    if (changes.playUrl)
        copy.playUrl = *changes.playUrl;
    if (changes.streamUrl)
        copy.streamUrl = *changes.streamUrl;
    if (changes.subtitleUrl)
        copy.subtitleUrl = *changes.subtitleUrl;
    if (changes.savedPosition)
        copy.savedPosition = *changes.savedPosition;
    if (changes.savedDuration)
        copy.savedDuration = *changes.savedDuration;
    if (changes.progressUpdatedAtMs)
        copy.progressUpdatedAtMs = *changes.progressUpdatedAtMs;
    if (changes.completed)
        copy.completed = *changes.completed;
    return copy;
}

std::optional<LessonRecord> LessonRecord::fromJson(const Json &lesson)
{
    if (!lesson.is_object())
        return std::nullopt;
    const QString status = cleanText(fieldOf(lesson, "status"), QStringLiteral("published"));
    if (isWithdrawnStatus(status))
        return std::nullopt;

    const Json &asset = objectOf(lesson, "asset");
    const Json &progress = objectOf(lesson, "progress");

    LessonRecord record;
    record.title = cleanText(fieldOf(lesson, "title"), record.title);
    record.durationText = cleanText(fieldOf(lesson, "duration"));
    // Compares the status that passed the withdrawal check; a missing one was read as published
    // above and gives true.
    record.published = status != QLatin1String("offline");
    record.groupName = cleanText(fieldOf(lesson, "groupName"));
    record.lessonId = firstText({{lesson, "id"}, {lesson, "lessonId"}});
    record.fileId = cleanText(fieldOf(asset, "fileId"));
    // The asset's cover is preferred; the lesson's own is used when the asset has none.
    record.coverUrl = firstText({{asset, "coverUrl"}, {lesson, "coverUrl"}});
    record.subtitleUrl = cleanText(fieldOf(asset, "subtitleUrl"));
    record.savedPosition = milliseconds(readInt(fieldOf(progress, "positionMs")));
    record.savedDuration = milliseconds(readInt(fieldOf(progress, "durationMs")));
    record.progressUpdatedAtMs = readInt(fieldOf(progress, "updatedAtMs"));
    record.completed = isTrue(progress, "completed");
    return record;
}

QList<LessonRecord> parseLessons(const Json &value)
{
    QList<LessonRecord> lessons;
    if (!value.is_array())
        return lessons;
    lessons.reserve(qsizetype(value.size()));
    for (const Json &element : value) {
        // An empty optional is skipped, so the list can be shorter than the array and its indexes
        // need not match the array's.
        if (auto lesson = LessonRecord::fromJson(element))
            lessons.append(std::move(*lesson));
    }
    return lessons;
}
