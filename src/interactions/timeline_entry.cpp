/*
 * Builds timeline entries from backend JSON and derives their display text and order. Both
 * factories fill the common fields through pinnedEntry and differ in how they choose the text and
 * in whether an object may be rejected.
 */
#include "interactions/timeline_entry.h"

#include "core/time_code.h"
#include "core/tolerant_readers.h"

#include <algorithm>

namespace {

const QString snapshotText = QStringLiteral("截图标记");

// `id`, or `_id` when `id` is absent or null, as text.
QString identifierOf(const Json &object)
{
    const Json &id = fieldOf(object, "id");
    return cleanText(id.is_null() ? fieldOf(object, "_id") : id);
}

TimelineEntry pinnedEntry(const Json &object, const QString &text, bool isSnapshot)
{
    TimelineEntry entry;
    entry.id = identifierOf(object);
    entry.text = text;
    // A negative position is raised to the start of the video: -500 becomes 0 ms.
    entry.position = std::chrono::milliseconds(std::max<qint64>(readInt(fieldOf(object, "positionMs")), 0));
    entry.isSnapshot = isSnapshot;
    return entry;
}

} // namespace

QString TimelineEntry::timeCode() const
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no argument.
    return ::timeCode(position);
}

QString TimelineEntry::label() const
{
    return isSnapshot ? snapshotText + QLatin1Char(' ') + timeCode() : timeCode();
}

TimelineEntry TimelineEntry::withText(const QString &newText) const
{
    // Changes a copy, so the id, position and image carry over and this entry stays as it was.
    TimelineEntry copy = *this;
    copy.text = newText;
    return copy;
}

std::optional<TimelineEntry> TimelineEntry::fromNote(const Json &object)
{
    const QString content = cleanText(fieldOf(object, "content"));
    if (content.isEmpty())
        return std::nullopt;
    return pinnedEntry(object, content, false);
}

TimelineEntry TimelineEntry::fromSnapshot(const Json &object)
{
    TimelineEntry entry = pinnedEntry(
        object, firstText({{object, "note"}, {object, "title"}}, snapshotText), true);
    entry.imageUrl = cleanText(fieldOf(object, "imageUrl"));
    return entry;
}

void sortByPosition(QList<TimelineEntry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TimelineEntry &a, const TimelineEntry &b) { return a.position < b.position; });
}
