/*
 * Stores cloud capture jobs as rows of captures and moves them from pending to done or failed. A
 * renderer lists jobs with claimable(), takes one with claim(), notes the start with markStarted()
 * and settles it with finish() or failAndRefund(). Claiming and settling are single conditional
 * updates whose count of changed rows tells whether the caller won, so instances need no lock of
 * their own between them. Deletion keeps the row and marks it, and the reading queries leave
 * marked rows out.
 */
#include "server/captures/capture_jobs.h"

#include "server/storage/database.h"

namespace server {

namespace {

// Rows of cloud captures their student has not deleted.
const char *const liveJobs = "c.kind = 'cloud' AND c.deleted_at_ms IS NULL";

QString stateInWords(const QString &state)
{
    if (state == QStringLiteral("done"))
        return QStringLiteral("水印截图已生成");
    if (state == QStringLiteral("failed"))
        return QStringLiteral("生成失败，次数已返还");
    return QStringLiteral("生成中");
}

} // namespace

// The condition becomes part of the SQL text, so it must be fixed text with a ? for each value.
// The field numbers below follow the column order of the SELECT.
std::optional<CaptureJob> CaptureJobs::findWhere(const QString &condition,
                                                 const QVariantList &values)
{
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT c.job_id, c.account_ref, c.lesson_ref, l.lesson_id, c.position_ms,"
                       " c.watermark, c.state FROM captures c JOIN lessons l ON l.id = c.lesson_ref"
                       " WHERE %1 AND %2")
            .arg(QLatin1String(liveJobs), condition),
        values);
    if (!query.next())
        return std::nullopt;
    return CaptureJob{query.value(0).toString(), query.value(1).toLongLong(),
                      query.value(2).toLongLong(), query.value(3).toString(),
                      query.value(4).toLongLong(), query.value(5).toString(),
                      query.value(6).toString()};
}

std::optional<CaptureJob> CaptureJobs::find(const QString &jobId, qint64 accountRef)
{
    return findWhere(QStringLiteral("c.job_id = ? AND c.account_ref = ?"), {jobId, accountRef});
}

std::optional<CaptureJob> CaptureJobs::find(const QString &jobId)
{
    return findWhere(QStringLiteral("c.job_id = ?"), {jobId});
}

// The row id breaks ties between jobs created in the same millisecond.
std::optional<QString> CaptureJobs::pendingJobId(qint64 accountRef, qint64 lessonRef)
{
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT c.job_id FROM captures c WHERE %1 AND c.account_ref = ?"
                       " AND c.lesson_ref = ? AND c.state = 'pending'"
                       " ORDER BY c.created_at_ms DESC, c.id DESC LIMIT 1")
            .arg(QLatin1String(liveJobs)),
        {accountRef, lessonRef});
    return query.next() ? std::optional<QString>(query.value(0).toString()) : std::nullopt;
}

// Only lists candidates and reserves nothing. Another instance may take a job between this query
// and claim(), so the result of claim() decides.
QStringList CaptureJobs::claimable(const QString &claimant, qint64 nowMs, int limit)
{
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT c.job_id FROM captures c WHERE %1 AND c.state = 'pending'"
                       " AND (c.claimed_by IS NULL OR c.claimed_by = ? OR c.lease_until_ms < ?)"
                       " ORDER BY c.id LIMIT ?")
            .arg(QLatin1String(liveJobs)),
        {claimant, nowMs, limit});
    QStringList ids;
    while (query.next())
        ids.append(query.value(0).toString());
    return ids;
}

// A lease holds through its last millisecond. If A claims until 31000, B's claim at 31000 changes
// no row and gives false, while at 31001 it succeeds. A itself may claim again at any time and
// gets the new lease end.
bool CaptureJobs::claim(const QString &jobId, const QString &claimant, qint64 nowMs,
                        qint64 leaseUntilMs)
{
    // One statement: of instances claiming at once, the first one's update makes the
    // others' condition false.
    return m_database
               .run(QStringLiteral("UPDATE captures SET claimed_by = ?, lease_until_ms = ?"
                                   " WHERE job_id = ? AND state = 'pending' AND deleted_at_ms IS NULL"
                                   " AND (claimed_by IS NULL OR claimed_by = ? OR lease_until_ms < ?)"),
                    {claimant, leaseUntilMs, jobId, claimant, nowMs})
               .numRowsAffected()
        == 1;
}

// Goes by the claimant and not by the time, so a lease that has run out is revived as long as no
// other instance has taken the job.
void CaptureJobs::renewLeases(const QString &claimant, qint64 leaseUntilMs)
{
    m_database.run(QStringLiteral("UPDATE captures SET lease_until_ms = ?"
                                  " WHERE claimed_by = ? AND state = 'pending'"),
                   {leaseUntilMs, claimant});
}

// The render start is kept, so a job given back after its render began is still not refunded when
// deleted.
void CaptureJobs::releaseLeases(const QString &claimant)
{
    m_database.run(QStringLiteral("UPDATE captures SET claimed_by = NULL, lease_until_ms = NULL"
                                  " WHERE claimed_by = ? AND state = 'pending'"),
                   {claimant});
}

void CaptureJobs::markStarted(const QString &jobId, qint64 nowMs)
{
    // An instance that takes over a started job keeps the first start.
    m_database.run(QStringLiteral("UPDATE captures SET render_started_at_ms = ?"
                                  " WHERE job_id = ? AND state = 'pending'"
                                  " AND render_started_at_ms IS NULL"),
                   {nowMs, jobId});
}

// What counts is who holds the claim, not whether the lease has ended: a late render is still
// stored if nobody took the job over. Once another instance has claimed it, the update matches no
// row and the picture is dropped.
bool CaptureJobs::finish(const QString &jobId, const QString &claimant, const QByteArray &png,
                         qint64 nowMs)
{
    return m_database
               .run(QStringLiteral("UPDATE captures SET state = 'done', image = ?, finished_at_ms = ?,"
                                   " claimed_by = NULL, lease_until_ms = NULL WHERE job_id = ?"
                                   " AND state = 'pending' AND claimed_by = ? AND deleted_at_ms IS NULL"),
                    {png, nowMs, jobId, claimant})
               .numRowsAffected()
        == 1;
}

bool CaptureJobs::failAndRefund(const QString &jobId, const QString &claimant, qint64 nowMs)
{
    // A job deleted meanwhile stays as its deletion left it.
    return refundWhere(QStringLiteral("job_id = ? AND claimed_by = ? AND deleted_at_ms IS NULL"),
                       {jobId, claimant}, nowMs);
}

// Setting charged to 0 is the whole refund, since CaptureLedger counts only charged rows. The
// pending condition keeps a settled job from being refunded. The values are bound after nowMs,
// because the condition's placeholders come last.
bool CaptureJobs::refundWhere(const QString &condition, const QVariantList &values, qint64 nowMs)
{
    return m_database
               .run(QStringLiteral("UPDATE captures SET state = 'failed', charged = 0,"
                                   " finished_at_ms = ?, claimed_by = NULL, lease_until_ms = NULL"
                                   " WHERE state = 'pending' AND %1")
                        .arg(condition),
                    QVariantList{nowMs} + values)
               .numRowsAffected()
        == 1;
}

// Takes no account, so the caller must have settled who may see the picture; the picture route
// checks the link's signature first.
std::optional<QByteArray> CaptureJobs::image(const QString &jobId)
{
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT c.image FROM captures c WHERE %1 AND c.job_id = ?"
                       " AND c.state = 'done'")
            .arg(QLatin1String(liveJobs)),
        {jobId});
    return query.next() ? std::optional<QByteArray>(query.value(0).toByteArray()) : std::nullopt;
}

bool CaptureJobs::remove(const QString &jobId, qint64 accountRef, qint64 nowMs)
{
    bool removed = false;
    m_database.inTransaction([&] {
        // The updates below go by job id alone, so this check is what keeps an account to its own
        // jobs. The return leaves only the lambda, with removed still false.
        if (!find(jobId, accountRef))
            return;
        // Nothing was rendered for a job still waiting: its unit goes back. Once the render
        // has started the unit is spent, so that deleting cannot get renders for free.
        refundWhere(QStringLiteral("job_id = ? AND render_started_at_ms IS NULL"), {jobId}, nowMs);
        // A job deleted during its render stays pending and charged, but finish() and
        // failAndRefund() no longer match it, so a late picture is not stored. A finished job
        // loses its picture and keeps its charge.
        m_database.run(QStringLiteral("UPDATE captures SET image = NULL, deleted_at_ms = ?"
                                      " WHERE job_id = ?"),
                       {nowMs, jobId});
        removed = true;
    });
    return removed;
}

// The joins are inner joins, so a job is listed only if its lesson, chapter and course rows exist.
Json CaptureJobs::archive(qint64 accountRef)
{
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT c.job_id, l.title, l.lesson_id, co.course_id, c.state,"
                       " c.position_ms, c.created_at_ms FROM captures c"
                       " JOIN lessons l ON l.id = c.lesson_ref"
                       " JOIN chapters ch ON ch.id = l.chapter_ref"
                       " JOIN courses co ON co.id = ch.course_ref"
                       " WHERE %1 AND c.account_ref = ? ORDER BY c.created_at_ms DESC, c.id DESC")
            .arg(QLatin1String(liveJobs)),
        {accountRef});
    Json list = Json::array();
    while (query.next()) {
        const std::string jobId = toStdString(query.value(0).toString());
        list.push_back({{"id", jobId},
                        {"captureJobId", jobId},
                        {"lessonTitle", toStdString(query.value(1).toString())},
                        {"lessonId", toStdString(query.value(2).toString())},
                        {"courseId", toStdString(query.value(3).toString())},
                        {"title", "水印截图"},
                        {"note", toStdString(stateInWords(query.value(4).toString()))},
                        {"positionMs", query.value(5).toLongLong()},
                        {"createdAt", query.value(6).toLongLong()}});
    }
    return list;
}

} // namespace server
