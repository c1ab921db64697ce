/*
 * Turns one backend post into display-ready texts: fromJson() cleans the fields once, and the
 * avatar and kind line are derived from them on request.
 */
#include "interactions/discussion_entry.h"

#include "core/relative_time.h"
#include "core/tolerant_readers.h"

QString DiscussionEntry::avatarText() const
{
    if (author.isEmpty())
        return QStringLiteral("学");
    // A character outside the basic plane takes two code units.
    return author.left(author.at(0).isHighSurrogate() ? 2 : 1);
}

QString DiscussionEntry::kindLine() const
{
    // Without a time the separator is left out too, so no " · " trails the kind.
    return timeAgo.isEmpty() ? kindLabel : kindLabel + QStringLiteral(" · ") + timeAgo;
}

std::optional<DiscussionEntry> DiscussionEntry::fromJson(const Json &object, qint64 nowMs)
{
    DiscussionEntry entry;
    entry.content = cleanText(fieldOf(object, "content"));
    // Content is the one required field; the others fall back to a default.
    if (entry.content.isEmpty())
        return std::nullopt;
    entry.author = firstText({{object, "displayName"}, {object, "phoneMask"}}, QStringLiteral("学员"));
    // Only "question" counts as a question; a missing or unknown type reads as a discussion.
    entry.kindLabel = cleanText(fieldOf(object, "type")) == QLatin1String("question") ? QStringLiteral("提问")
                                                                                      : QStringLiteral("讨论");
    entry.timeAgo = relativeTime(readInt(fieldOf(object, "createdAt")), nowMs);
    entry.likes = readInt(fieldOf(object, "likes"));
    entry.teacherReply = cleanText(fieldOf(object, "teacherReply"));
    return entry;
}
