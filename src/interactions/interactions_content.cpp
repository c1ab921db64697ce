/*
 * Converts one backend answer into plain lists and a rating. The same capped loop walks each list,
 * while the callbacks decide which elements are usable; notes and snapshots end up in one
 * timeline.
 */
#include "interactions/interactions_content.h"

#include "core/tolerant_readers.h"

#include <algorithm>

namespace {

// Calls `take` for the object elements of reply[key] until it has kept `listCap` of them
// (`take` says whether it kept one); a member that is not a list counts as empty.
template<typename Take>
void forEachObject(const Json &reply, const char *key, Take take)
{
    const Json &list = fieldOf(reply, key);
    if (!list.is_array())
        return;
    int kept = 0;
    for (auto element = list.begin(); element != list.end() && kept < InteractionsContent::listCap; ++element) {
        // Rejected elements do not use up the cap: of 2005 objects with 5 blank ones, all 2000
        // usable ones are kept.
        if (element->is_object() && take(*element))
            ++kept;
    }
}

} // namespace

int ratingOf(const Json &rating)
{
    if (!rating.is_object())
        return 0;
    // Clamped while still 64 bits wide: 4294967299 becomes 5, whereas narrowing to int first would
    // leave 3.
    return int(std::clamp<qint64>(readInt(fieldOf(rating, "score")), 0, 5));
}

InteractionsContent InteractionsContent::fromReply(const Json &reply, qint64 nowMs)
{
    InteractionsContent content;
    forEachObject(reply, "danmaku", [&](const Json &item) {
        const QString text = cleanText(fieldOf(item, "content"));
        if (text.isEmpty())
            return false;
        content.comments.append(text);
        return true;
    });
    forEachObject(reply, "notes", [&](const Json &item) {
        std::optional<TimelineEntry> note = TimelineEntry::fromNote(item);
        if (!note)
            return false;
        content.timeline.append(std::move(*note));
        return true;
    });
    forEachObject(reply, "snapshots", [&](const Json &item) {
        content.timeline.append(TimelineEntry::fromSnapshot(item));
        return true;
    });
    // Sorted once, after both sources are in. The cap holds per list, so the timeline can reach
    // 4000 entries.
    sortByPosition(content.timeline);
    forEachObject(reply, "discussions", [&](const Json &item) {
        std::optional<DiscussionEntry> post = DiscussionEntry::fromJson(item, nowMs);
        if (!post)
            return false;
        content.discussions.append(std::move(*post));
        return true;
    });
    content.rating = ratingOf(fieldOf(reply, "rating"));
    return content;
}
