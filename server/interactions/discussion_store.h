#pragma once

#include "core/json.h"

#include <QString>

namespace server {

class Database;

// The discussions and questions of lessons, shared by the lesson's students. Each post is
// shown with its author's display name and masked phone (never the phone itself), its
// likes and the teacher's reply. A post held for moderation is shown to its author alone.
class DiscussionStore
{
public:
    explicit DiscussionStore(Database &database) : m_database(database) {}

    // Stores a post (type "question" or "comment"), held for moderation or not, and gives
    // it as it will be listed.
    Json add(qint64 accountRef, qint64 lessonRef, const QString &type, const QString &content,
             bool held, qint64 nowMs);

    // The lesson's posts that the viewer sees (every approved one and its own held ones),
    // newest first, at most limit: id, type, content, displayName, phoneMask, createdAt,
    // likes, teacherReply, status ("approved" or "pending").
    Json ofLesson(qint64 lessonRef, qint64 viewerRef, int limit);

private:
    Json listed(const QString &condition, QVariantList values, int limit);

    Database &m_database;
};

} // namespace server
