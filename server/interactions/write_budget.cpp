#include "server/interactions/write_budget.h"

#include "server/routing/action_answers.h"
#include "server/storage/database.h"

#include <algorithm>

namespace server {

namespace {

constexpr qint64 minuteMs = 60'000;
constexpr qint64 hourMs = 60 * minuteMs;
constexpr qint64 dayMs = 24 * hourMs;

struct Limits
{
    const char *action; // its name in account_writes
    int perMinute;
    int perDay;
    const char *doing; // "发弹幕" in "发弹幕太频繁，请 1 分钟后再试"
    // What stays on a lesson: the table of its rows, how many an account may keep on one
    // lesson, and the refusal (%1 that number). None for what is not kept per lesson or is
    // bounded elsewhere.
    const char *table;
    int keptPerLesson;
    const char *full;
};

// A minute's limit stops a script, not a student typing; a day's limit bounds what one
// account adds to the database in a day. Capture pictures are bounded per lesson by their
// allowance already.
const Limits &limitsOf(StudentWrite write)
{
    static const Limits limits[] = {
        {"danmaku", 10, 300, "发弹幕", "lesson_danmaku", 500, "你在本课节发的弹幕已达 %1 条上限"},
        {"discussion", 5, 60, "发布讨论和提问", "lesson_discussions", 100,
         "你在本课节发布的讨论和提问已达 %1 条上限"},
        {"note", 30, 600, "保存笔记", "lesson_notes", 500,
         "本课节的笔记已达 %1 条上限，请先删除不需要的笔记"},
        {"bookmark", 30, 600, "保存截图标记", "lesson_snapshots", 300,
         "本课节的截图标记已达 %1 条上限，请先删除不需要的截图标记"},
        {"rating", 30, 300, "评分", nullptr, 0, nullptr},
        {"capture", 10, 100, "截图", nullptr, 0, nullptr},
    };
    return limits[int(write)];
}

// "1 分钟" up to an hour, then whole hours, rounded up.
QString waitText(qint64 waitMs)
{
    if (waitMs <= hourMs)
        return QStringLiteral("%1 分钟").arg(std::max<qint64>(1, (waitMs + minuteMs - 1) / minuteMs));
    return QStringLiteral("%1 小时").arg((waitMs + hourMs - 1) / hourMs);
}

ActionReply rateLimited(const Limits &limits, qint64 waitMs)
{
    return {failureAnswer("RATE_LIMITED", QStringLiteral("%1太频繁，请 %2后再试")
                                              .arg(QString::fromUtf8(limits.doing), waitText(waitMs))),
            429};
}

// Counts one write when it fits the limits' rates; the refusal otherwise.
std::optional<ActionReply> countIfItFits(Database &database, qint64 accountRef, qint64 nowMs,
                                         const Limits &limits)
{
    const QString action = QString::fromLatin1(limits.action);
    const qint64 minuteAgo = nowMs - minuteMs;
    const qint64 dayAgo = nowMs - dayMs;
    // The writes of the last day and of the last minute, with the oldest of each: it is the
    // one whose leaving the window makes room.
    QSqlQuery counted = database.run(
        QStringLiteral("SELECT COUNT(*), MIN(at_ms), SUM(CASE WHEN at_ms > ? THEN 1 ELSE 0 END),"
                       " MIN(CASE WHEN at_ms > ? THEN at_ms END) FROM account_writes"
                       " WHERE account_ref = ? AND action = ? AND at_ms > ?"),
        {minuteAgo, minuteAgo, accountRef, action, dayAgo});
    counted.next();
    if (counted.value(2).toInt() >= limits.perMinute)
        return rateLimited(limits, counted.value(3).toLongLong() + minuteMs - nowMs);
    if (counted.value(0).toInt() >= limits.perDay)
        return rateLimited(limits, counted.value(1).toLongLong() + dayMs - nowMs);
    database.run(QStringLiteral("DELETE FROM account_writes"
                                " WHERE account_ref = ? AND action = ? AND at_ms <= ?"),
                 {accountRef, action, dayAgo});
    database.run(QStringLiteral("INSERT INTO account_writes (account_ref, action, at_ms)"
                                " VALUES (?, ?, ?)"),
                 {accountRef, action, nowMs});
    return std::nullopt;
}

} // namespace

std::optional<ActionReply> WriteBudget::admit(StudentWrite write)
{
    // The count and the new row in one transaction: requests of one account that reach
    // several server processes at once are counted one after the other.
    std::optional<ActionReply> refusal;
    m_database.inTransaction(
        [&] { refusal = countIfItFits(m_database, m_accountRef, m_nowMs, limitsOf(write)); });
    return refusal;
}

std::optional<ActionReply> WriteBudget::admitNew(StudentWrite write, qint64 lessonRef,
                                                 const std::function<void()> &store)
{
    const Limits &limits = limitsOf(write);
    Q_ASSERT(limits.table);
    std::optional<ActionReply> refusal;
    m_database.inTransaction([&] {
        // The table's name is one of ours above, never a value from a request.
        QSqlQuery kept = m_database.run(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE account_ref = ? AND lesson_ref = ?")
                .arg(QLatin1String(limits.table)),
            {m_accountRef, lessonRef});
        if (kept.next() && kept.value(0).toInt() >= limits.keptPerLesson) {
            refusal = ActionReply(failureAnswer(
                "LIMIT_REACHED", QString::fromUtf8(limits.full).arg(limits.keptPerLesson)));
            return;
        }
        refusal = countIfItFits(m_database, m_accountRef, m_nowMs, limits);
        if (!refusal)
            store();
    });
    return refusal;
}

} // namespace server
