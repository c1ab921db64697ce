/*
 * Builds the class ranking from two queries: one finds the class and its course, the other sums
 * each member's progress on that course, already sorted. A single pass over the members then
 * counts them, numbers those with watch time, notes the caller's own place and collects the top
 * rows.
 */
#include "server/catalogue/class_learning.h"

#include "server/accounts/account_store.h"
#include "server/storage/database.h"

#include <QRegularExpression>

namespace server {

namespace {

constexpr int shownRows = 10;

// A classmate's name as the ranking may show it: the first Chinese character, else the first
// letter or digit upper-cased, then "*"; "*" alone when there is neither. The client makes
// "张同学" or "A同学" (or "同班同学") of it, so no name leaves the server in full.
std::string rankingName(const QString &name)
{
    static const QRegularExpression chinese(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
    static const QRegularExpression letterOrDigit(QStringLiteral("[A-Za-z0-9]"));
    const QString trimmed = name.trimmed();
    // "Li 张三" gives "张*", as Chinese goes first wherever it stands; "bob" gives "B*".
    QRegularExpressionMatch kept = chinese.match(trimmed);
    if (!kept.hasMatch())
        kept = letterOrDigit.match(trimmed);
    return toStdString((kept.hasMatch() ? kept.captured().toUpper() : QString()) + u'*');
}

} // namespace

Json classLearningOf(Database &database, const AccountRow &account)
{
    if (account.classRef <= 0)
        return Json::object();
    QSqlQuery classQuery = database.run(
        QStringLiteral("SELECT cl.class_id, cl.name, c.id, c.course_id, c.title FROM classes cl"
                       " JOIN courses c ON c.id = cl.course_ref WHERE cl.id = ?"),
        {account.classRef});
    if (!classQuery.next())
        return Json::object();

    // The course filter stands in the join, not in WHERE, so members without progress on this
    // course keep a row with zeros and still count. ORDER BY 3 is the summed watch time.
    QSqlQuery members = database.run(
        QStringLiteral("SELECT a.id, COALESCE(NULLIF(a.name, ''), NULLIF(a.real_name, ''),"
                       " a.display_name), COALESCE(SUM(p.watched_ms), 0),"
                       " COALESCE(SUM(p.completed), 0), COUNT(p.lesson_ref)"
                       " FROM accounts a LEFT JOIN lesson_progress p ON p.account_ref = a.id"
                       " AND p.lesson_ref IN (SELECT l.id FROM lessons l"
                       " JOIN chapters ch ON ch.id = l.chapter_ref WHERE ch.course_ref = ?)"
                       " WHERE a.class_ref = ? GROUP BY a.id ORDER BY 3 DESC, a.id"),
        {classQuery.value(2), account.classRef});
    int totalMembers = 0;
    int rank = 0;
    int myRank = 0;
    qint64 myWatchMs = 0;
    qint64 myCompleted = 0;
    Json rows = Json::array();
    while (members.next()) {
        ++totalMembers;
        const bool isMe = members.value(0).toLongLong() == account.id;
        const qint64 watchMs = members.value(2).toLongLong();
        // Taken before the skip below, so the caller's own figures are filled even without a rank.
        if (isMe) {
            myWatchMs = watchMs;
            myCompleted = members.value(3).toLongLong();
        }
        if (watchMs <= 0)
            continue;
        // Sorted times 500, 300, 300 and 0 give ranks 1, 2 and 3 and no rank for the last; a
        // caller there keeps myRank 0.
        ++rank;
        if (isMe)
            myRank = rank;
        // Only the rows stop at shownRows; the loop runs on to finish totalMembers and to find a
        // caller ranked lower.
        if (rank <= shownRows) {
            rows.push_back({{"rank", rank},
                            {"displayName", rankingName(members.value(1).toString())},
                            {"totalWatchMs", watchMs},
                            {"completedLessons", members.value(3).toLongLong()},
                            {"touchedLessons", members.value(4).toLongLong()},
                            {"isMe", isMe}});
        }
    }
    return {{"classId", toStdString(classQuery.value(0).toString())},
            {"className", toStdString(classQuery.value(1).toString())},
            {"courseId", toStdString(classQuery.value(3).toString())},
            {"courseTitle", toStdString(classQuery.value(4).toString())},
            {"totalMembers", totalMembers},
            {"myRank", myRank},
            {"myWatchMs", myWatchMs},
            {"completedLessons", myCompleted},
            {"rows", std::move(rows)}};
}

} // namespace server
