#include "server/interactions/discussion_store.h"

#include "server/accounts/phone_mask.h"
#include "server/storage/database.h"
#include "server/storage/public_id.h"

namespace server {

Json DiscussionStore::add(qint64 accountRef, qint64 lessonRef, const QString &type,
                          const QString &content, qint64 nowMs)
{
    const QString id = newPublicId("ds");
    m_database.run(QStringLiteral("INSERT INTO lesson_discussions (discussion_id, account_ref,"
                                  " lesson_ref, type, content, created_at_ms)"
                                  " VALUES (?, ?, ?, ?, ?, ?)"),
                   {id, accountRef, lessonRef, type, content, nowMs});
    const Json posts = listed(QStringLiteral("d.discussion_id = ?"), id);
    return posts.front();
}

Json DiscussionStore::ofLesson(qint64 lessonRef)
{
    return listed(QStringLiteral("d.lesson_ref = ?"), lessonRef);
}

Json DiscussionStore::listed(const QString &condition, const QVariant &value)
{
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT d.discussion_id, d.type, d.content, a.display_name, a.phone,"
                       " d.created_at_ms, d.likes, d.teacher_reply"
                       " FROM lesson_discussions d JOIN accounts a ON a.id = d.account_ref"
                       " WHERE %1 ORDER BY d.created_at_ms DESC, d.id DESC")
            .arg(condition),
        {value});
    Json list = Json::array();
    while (query.next()) {
        list.push_back({{"id", toStdString(query.value(0).toString())},
                        {"type", toStdString(query.value(1).toString())},
                        {"content", toStdString(query.value(2).toString())},
                        {"displayName", toStdString(query.value(3).toString())},
                        {"phoneMask", toStdString(maskedPhone(query.value(4).toString()))},
                        {"createdAt", query.value(5).toLongLong()},
                        {"likes", query.value(6).toLongLong()},
                        {"teacherReply", toStdString(query.value(7).toString())}});
    }
    return list;
}

} // namespace server
