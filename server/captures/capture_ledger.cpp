/*
 * Works out an account's allowance from the rows of captures and adds a row for each charge. No
 * counter is stored: a refund elsewhere clears a row's charged mark and the next count is lower.
 * The answer is saved in the same row, which lets earlier() repeat it word for word.
 */
#include "server/captures/capture_ledger.h"

#include "server/routing/action_answers.h"
#include "server/storage/database.h"
#include "server/storage/public_id.h"

namespace server {

CaptureQuota CaptureLedger::quotaOf(qint64 lessonRef)
{
    // Deleted captures are counted too as long as they are charged, so deleting a finished picture
    // does not give its unit back.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT l.capture_mode, l.capture_limit,"
                       " (SELECT COUNT(*) FROM captures c WHERE c.account_ref = ?"
                       "   AND c.lesson_ref = l.id AND c.charged = 1)"
                       " FROM lessons l WHERE l.id = ?"),
        {m_accountRef, lessonRef});
    // An unknown lesson reads as disabled, which leaves no units.
    if (!query.next())
        return {QStringLiteral("disabled"), 0, 0};
    return {query.value(0).toString(), query.value(1).toInt(), query.value(2).toInt()};
}

std::optional<EarlierCapture> CaptureLedger::earlier(const QString &requestId)
{
    // Deleted rows are not left out, so a request id stays used after its capture is deleted.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT l.lesson_id, c.kind, c.answer FROM captures c"
                       " JOIN lessons l ON l.id = c.lesson_ref"
                       " WHERE c.account_ref = ? AND c.request_id = ?"),
        {m_accountRef, requestId});
    if (!query.next())
        return std::nullopt;
    return EarlierCapture{query.value(0).toString(), query.value(1).toString() == QStringLiteral("local"),
                          parseJson(query.value(2).toByteArray()).value_or(Json::object())};
}

Json CaptureLedger::charge(const CaptureCharge &charge, qint64 nowMs)
{
    Json answer;
    // The check, the charge and the answer kept for repeats apply together or not at all.
    m_database.inTransaction([&] {
        // Counted before the insert, hence the minus one in the answers: with a limit of 3 and 2
        // used, 1 is left here and the client is told 0.
        const int remaining = quotaOf(charge.lessonRef).remaining();
        if (remaining <= 0) {
            answer = failureAnswer("CAPTURE_QUOTA_EXHAUSTED", QStringLiteral("本课节截图次数已用完"));
            return;
        }
        // A local capture gets no job id or watermark and goes straight to "authorized", so it
        // never waits for the renderer.
        const QString jobId = charge.local ? QString() : newPublicId("cj");
        answer = charge.local
            ? successAnswer({{"localAuthorized", true}, {"remaining", remaining - 1}})
            : successAnswer({{"jobId", toStdString(jobId)},
                             {"remaining", remaining - 1},
                             {"msg", "正在生成带水印图片"}});
        // The answer is built before this insert because the row stores it for repeats.
        m_database.run(
            QStringLiteral("INSERT INTO captures (account_ref, request_id, lesson_ref, kind,"
                           " position_ms, charged, answer, job_id, state, watermark, created_at_ms)"
                           " VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?)"),
            {m_accountRef, charge.requestId, charge.lessonRef,
             charge.local ? QStringLiteral("local") : QStringLiteral("cloud"), charge.positionMs,
             QString::fromUtf8(dumpJson(answer)), charge.local ? QVariant() : QVariant(jobId),
             charge.local ? QStringLiteral("authorized") : QStringLiteral("pending"),
             charge.local ? QVariant() : QVariant(charge.watermark), nowMs});
    });
    return answer;
}

} // namespace server
