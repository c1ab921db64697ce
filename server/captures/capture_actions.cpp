/*
 * Answers the five capture actions of the router: quota, create, job state, list and delete. A
 * create request goes through judgeAndCharge() inside one transaction, which either repeats a
 * stored answer, refuses, or charges a unit through CaptureLedger. Only a new cloud charge is
 * handed to the renderer, and that happens after the transaction. The client then polls the job,
 * whose state is read from CaptureJobs and whose remaining units are counted afresh from the
 * ledger.
 */
#include "server/captures/capture_actions.h"

#include "server/captures/capture_faults.h"
#include "server/captures/capture_jobs.h"
#include "server/captures/capture_ledger.h"
#include "server/captures/capture_renderer.h"
#include "server/captures/capture_watermark.h"
#include "server/interactions/request_fields.h"
#include "server/interactions/write_budget.h"
#include "server/media/media_link_signer.h"
#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"
#include "server/storage/database.h"

namespace server {

namespace {

// Client request ids are a prefix, a time in microseconds and a random number.
constexpr qsizetype maxRequestIdChars = 128;
// The picture route in capture_front.cpp serves this file name only, so the two must change
// together.
const QString pictureFile = QStringLiteral("capture.png");

Json captureNotFound()
{
    // Lookups are limited to the account, so an unknown id, a deleted job and another account's
    // job all get this same answer.
    return failureAnswer("CAPTURE_NOT_FOUND", QStringLiteral("截图不存在或已删除"));
}

ActionReply quota(const ActionRequest &request)
{
    const LessonAccess access = requestedLesson(request);
    if (std::optional<Json> refusal = access.refusal())
        return *refusal;
    const qint64 accountRef = request.account->id;
    const CaptureQuota quota = CaptureLedger(request.database, accountRef).quotaOf(access.lesson->ref);
    // A disabled lesson reports a limit of 0 whatever its row holds; remaining() does the same by
    // itself.
    Json answer = successAnswer({{"enabled", quota.enabled()},
                                 {"captureMode", toStdString(quota.mode)},
                                 {"limit", quota.enabled() ? quota.limit : 0},
                                 {"remaining", quota.remaining()}});
    // The field is left out when nothing is pending. When present, it lets a client that lost
    // track of its job go on with getLessonCapture.
    if (const std::optional<QString> pending =
            CaptureJobs(request.database).pendingJobId(accountRef, access.lesson->ref))
        answer["pendingJobId"] = toStdString(*pending);
    return answer;
}

// What a capture request came to: the answer, and whether it charged a new capture now
// (rather than repeating the answer of an earlier charge, or refusing).
struct CaptureDecision
{
    ActionReply reply;
    bool chargedNow = false;
};

// Runs inside the transaction that create() opens. A refusal records no capture row, so the same
// request id can be sent again later and be charged then.
CaptureDecision judgeAndCharge(const ActionRequest &request, const QString &requestId)
{
    const Json &envelope = request.envelope;
    const bool local = isTrue(envelope, "localCapture");
    const QString lessonId = textOf(envelope, "lessonId").trimmed();
    CaptureLedger ledger(request.database, request.account->id);

    // A request seen before gets its first answer, before any check that its own charge
    // may have changed (the allowance it used up, for one).
    if (const std::optional<EarlierCapture> earlier = ledger.earlier(requestId)) {
        // An id stands for one lesson and one kind of capture. The position is not compared: a
        // repeat with another position gets the answer of the first.
        if (earlier->lessonId != lessonId || earlier->local != local)
            return {failureAnswer("CAPTURE_REQUEST_REUSED",
                                  QStringLiteral("截图请求标识已用于另一张截图，本次不扣次数"))};
        // chargedNow stays false, so create() does not enqueue the job again. The remaining count
        // in this answer is the one at the time of the charge, not the current one.
        return {earlier->answer};
    }

    const LessonAccess access = requestedLesson(request);
    if (std::optional<Json> refusal = access.refusal())
        return {*refusal};
    const std::optional<qint64> position = positionOf(envelope);
    if (!position)
        return {invalidPosition()};
    // This quota settles only whether and how the lesson allows captures. Whether a unit is left
    // is checked in charge(), next to the insert.
    const CaptureQuota quota = ledger.quotaOf(access.lesson->ref);
    if (!quota.enabled())
        return {failureAnswer("CAPTURE_DISABLED", QStringLiteral("本课节未开放截图，本次不扣次数"))};
    if (quota.mode != (local ? QStringLiteral("local") : QStringLiteral("cloud")))
        return {failureAnswer("CAPTURE_MODE_MISMATCH",
                              QStringLiteral("本课节暂不支持这种截图方式，本次不扣次数"))};
    // Asked after the other checks, so that repeats and requests already refused never reach the
    // write budget.
    if (std::optional<ActionReply> refusal = WriteBudget(request).admit(StudentWrite::Capture))
        return {*refusal};

    // The watermark is made at the time of the request and stored with the job, so a later render
    // uses the text as it was then.
    const QString watermark =
        local ? QString() : captureWatermark(request.database, *request.account, request.nowMs);
    const Json answer =
        ledger.charge({requestId, access.lesson->ref, local, *position, watermark}, request.nowMs);
    // charge() can still refuse when the allowance is used up; that answer has no success, so
    // nothing is enqueued for it.
    return {answer, isTrue(answer, "success")};
}

ActionReply create(const ActionRequest &request, const CaptureServices &services)
{
    const QString requestId = textOf(request.envelope, "captureRequestId").trimmed();
    if (requestId.isEmpty() || requestId.size() > maxRequestIdChars)
        return failureAnswer("INVALID_CAPTURE_REQUEST", QStringLiteral("截图请求无效，本次不扣次数"));
    // One transaction from the look for an earlier charge to the charge: the same request
    // sent to two instances at once is charged once, and both get its answer.
    CaptureDecision decision;
    request.database.inTransaction([&] { decision = judgeAndCharge(request, requestId); });
    // Repeats and refusals leave here, which keeps the steps below to once per charge.
    if (!decision.chargedNow)
        return decision.reply;
    // Enqueued only after the transaction has returned, so that the renderer can find the job's
    // row. A local capture has no job to render.
    if (!isTrue(request.envelope, "localCapture"))
        services.renderer.enqueue(textOf(decision.reply.answer, "jobId"));
    // The charge and the job stand when the answer is dropped. A retry with the same request id
    // gets the stored answer, including its jobId.
    if (services.faults.takeLostAnswer(textOf(request.envelope, "lessonId").trimmed()))
        return ActionReply::lostAnswer();
    return decision.reply;
}

ActionReply job(const ActionRequest &request, const CaptureServices &services)
{
    const std::optional<CaptureJob> job =
        CaptureJobs(request.database).find(textOf(request.envelope, "jobId").trimmed(),
                                            request.account->id);
    if (!job)
        return captureNotFound();
    // Counted now rather than taken from the create answer, so a refund shows. With a limit of 3
    // and one capture, it reads 2 while the job is pending and 3 once it has failed.
    const int remaining =
        CaptureLedger(request.database, request.account->id).quotaOf(job->lessonRef).remaining();
    // Comes before the real states, so the switch hides even a finished or failed job until it is
    // turned off.
    if (services.faults.faultFor(job->lessonId) == CaptureFault::Uncertain)
        return successAnswer({{"pending", true},
                              {"state", "uncertain"},
                              {"remaining", remaining},
                              {"msg", "截图结果暂时无法确认，请稍后刷新，不会重复扣次"}});
    // The link is signed anew on each call, so a client whose link has expired gets another by
    // asking again.
    if (job->state == QStringLiteral("done"))
        return successAnswer({{"pending", false},
                              {"state", "done"},
                              {"remaining", remaining},
                              {"imageUrl", toStdString(services.links.signedUrl(job->jobId, pictureFile))}});
    if (job->state == QStringLiteral("failed")) {
        // The refund was made when the job was settled as failed; this branch only reports it, and
        // pending set to false tells the client to stop polling.
        Json answer = failureAnswer("CAPTURE_FAILED",
                                    QStringLiteral("水印截图生成失败，次数已返还，可重新生成"));
        answer["pending"] = false;
        answer["state"] = "failed";
        answer["remaining"] = remaining;
        return answer;
    }
    return successAnswer({{"pending", true},
                          {"state", "pending"},
                          {"remaining", remaining},
                          {"msg", "截图处理中"}});
}

} // namespace

// The handlers copy the services struct, but its members are references: the renderer, the faults
// and the link signer must outlive the router.
void addCaptureActions(ActionRouter &router, const CaptureServices &services)
{
    router.add(QStringLiteral("getLessonCaptureQuota"), SessionRule::Required, quota);
    router.add(QStringLiteral("createLessonCapture"), SessionRule::Required,
               [services](const ActionRequest &request) { return create(request, services); });
    router.add(QStringLiteral("getLessonCapture"), SessionRule::Required,
               [services](const ActionRequest &request) { return job(request, services); });
    router.add(QStringLiteral("listLessonCaptures"), SessionRule::Required,
               [](const ActionRequest &request) {
                   return successAnswer(
                       {{"snapshots", CaptureJobs(request.database).archive(request.account->id)}});
               });
    // Deleting the same job a second time answers CAPTURE_NOT_FOUND, because remove() sees only
    // jobs not yet deleted.
    router.add(QStringLiteral("deleteLessonCapture"), SessionRule::Required,
               [](const ActionRequest &request) -> ActionReply {
                   if (!CaptureJobs(request.database)
                            .remove(textOf(request.envelope, "jobId").trimmed(),
                                    request.account->id, request.nowMs))
                       return captureNotFound();
                   return successAnswer();
               });
}

} // namespace server
