#pragma once

#include "core/json.h"

#include <QString>
#include <optional>

// One post of a lesson's discussion: a comment or a question to the teacher.
struct DiscussionEntry
{
    QString author;    // display name, else masked phone, else "学员"
    QString kindLabel; // "提问" or "讨论"
    QString content;
    QString timeAgo;
    qint64 likes = 0;
    QString teacherReply; // empty when the teacher has not answered

    // The avatar's character: the author's first character, "学" without one.
    QString avatarText() const;
    // "提问 · 3 分钟前", or the kind alone when the time is unknown.
    QString kindLine() const;

    // A post of the backend, its age measured at `nowMs`; nothing when its content is empty.
    static std::optional<DiscussionEntry> fromJson(const Json &object, qint64 nowMs);
};
