#pragma once

#include "core/json.h"

#include <QString>

namespace server {

class Database;

// The discussions and questions of lessons, shared by the lesson's students. Each post is
// shown with its author's display name and masked phone (never the phone itself), its
// likes and the teacher's reply.
class DiscussionStore
{
public:
    explicit DiscussionStore(Database &database) : m_database(database) {}

    // Stores a post (type "question" or "comment") and gives it as it will be listed.
    Json add(qint64 accountRef, qint64 lessonRef, const QString &type, const QString &content,
             qint64 nowMs);

    // The lesson's posts, newest first: id, type, content, displayName, phoneMask,
    // createdAt, likes, teacherReply.
    Json ofLesson(qint64 lessonRef);

private:
    Json listed(const QString &condition, const QVariant &value);

    Database &m_database;
};

} // namespace server
