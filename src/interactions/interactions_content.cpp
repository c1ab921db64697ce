#include "interactions/interactions_content.h"

#include "core/tolerant_readers.h"

#include <algorithm>

namespace {

// Calls `take` for every object element of reply[key]; a member that is not a list counts
// as empty.
template<typename Take>
void forEachObject(const Json &reply, const char *key, Take take)
{
    const Json &list = fieldOf(reply, key);
    if (!list.is_array())
        return;
    for (const Json &element : list) {
        if (element.is_object())
            take(element);
    }
}

} // namespace

int ratingOf(const Json &rating)
{
    if (!rating.is_object())
        return 0;
    return int(std::clamp<qint64>(readInt(fieldOf(rating, "score")), 0, 5));
}

InteractionsContent InteractionsContent::fromReply(const Json &reply, qint64 nowMs)
{
    InteractionsContent content;
    forEachObject(reply, "danmaku", [&](const Json &item) {
        const QString text = cleanText(fieldOf(item, "content"));
        if (!text.isEmpty())
            content.comments.append(text);
    });
    forEachObject(reply, "notes", [&](const Json &item) {
        if (std::optional<TimelineEntry> note = TimelineEntry::fromNote(item))
            content.timeline.append(std::move(*note));
    });
    forEachObject(reply, "snapshots",
                  [&](const Json &item) { content.timeline.append(TimelineEntry::fromSnapshot(item)); });
    sortByPosition(content.timeline);
    forEachObject(reply, "discussions", [&](const Json &item) {
        if (std::optional<DiscussionEntry> post = DiscussionEntry::fromJson(item, nowMs))
            content.discussions.append(std::move(*post));
    });
    content.rating = ratingOf(fieldOf(reply, "rating"));
    return content;
}
