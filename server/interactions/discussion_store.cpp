/*
 * Stores lesson posts and reads them back as JSON together with their author's name and masked
 * phone. add() and ofLesson() both read through listed(), so a new post has the same fields in its
 * own answer as in a later list. They differ in the condition, values and limit they pass.
 */
#include "server/interactions/discussion_store.h"

#include "server/accounts/phone_mask.h"
#include "server/storage/database.h"
#include "server/storage/public_id.h"

namespace server {

Json DiscussionStore::add(qint64 accountRef, qint64 lessonRef, const QString &type,
                          const QString &content, bool held, qint64 nowMs)
{
    const QString id = newPublicId("ds");
    m_database.run(QStringLiteral("INSERT INTO lesson_discussions (discussion_id, account_ref,"
                                  " lesson_ref, type, content, status, created_at_ms)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {id, accountRef, lessonRef, type, content,
                    held ? QStringLiteral("pending") : QStringLiteral("approved"), nowMs});
    // The condition tests no status, so a held post is found as well and can be shown to its
    // author.
    const Json posts = listed(QStringLiteral("d.discussion_id = ?"), {id}, 1);
    return posts.front();
}

Json DiscussionStore::ofLesson(qint64 lessonRef, qint64 viewerRef, int limit)
{
    // The parentheses are needed: AND binds tighter than OR, so without them the viewer's posts
    // from every lesson would be listed.
    return listed(QStringLiteral("d.lesson_ref = ? AND (d.status = 'approved' OR d.account_ref = ?)"),
                  {lessonRef, viewerRef}, limit);
}

Json DiscussionStore::listed(const QString &condition, QVariantList values, int limit)
{
    // condition becomes part of the SQL text, so it must be fixed SQL with a ? for each value. The
    // values follow in the same order, and limit fills the last ?.
    values.append(limit);
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT d.discussion_id, d.type, d.content, a.display_name, a.phone,"
                       " d.created_at_ms, d.likes, d.teacher_reply, d.status"
                       " FROM lesson_discussions d JOIN accounts a ON a.id = d.account_ref"
                       " WHERE %1 ORDER BY d.created_at_ms DESC, d.id DESC LIMIT ?")
            .arg(condition),
        values);
    Json list = Json::array();
    while (query.next()) {
        // The phone is read only to be masked here; a null teacher reply becomes an empty text.
        list.push_back({{"id", toStdString(query.value(0).toString())},
                        {"type", toStdString(query.value(1).toString())},
                        {"content", toStdString(query.value(2).toString())},
                        {"displayName", toStdString(query.value(3).toString())},
                        {"phoneMask", toStdString(maskedPhone(query.value(4).toString()))},
                        {"createdAt", query.value(5).toLongLong()},
                        {"likes", query.value(6).toLongLong()},
                        {"teacherReply", toStdString(query.value(7).toString())},
                        {"status", toStdString(query.value(8).toString())}});
    }
    return list;
}

} // namespace server
