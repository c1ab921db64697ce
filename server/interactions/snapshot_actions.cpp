/*
 * Handles the bookmark requests, passing each from field checks through the write budget to
 * SnapshotStore. A handler returns at the first refusal, so a request with bad texts or a bad
 * position is turned away before it uses any budget. Capturing, updating and deleting draw on the
 * same Bookmark budget, while listing is a plain read without one. Handlers keep nothing between
 * requests; the account, time and database come from the ActionRequest.
 */
#include "server/interactions/snapshot_actions.h"

#include "server/interactions/request_fields.h"
#include "server/interactions/snapshot_store.h"
#include "server/interactions/write_budget.h"
#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"

namespace server {

namespace {

constexpr qsizetype maxTitleChars = 50;
constexpr qsizetype maxNoteChars = 200;

// The title and note of a bookmark; an empty title is the default one.
struct BookmarkTexts
{
    QString title;
    QString note;
    std::optional<Json> refusal;

    // Reads both texts before judging either; when both are too long, the title's refusal is the
    // one returned. Blanks alone count as an empty title, since the text is trimmed first, so an
    // update with a blank title sets the default instead of keeping the old one.
    static BookmarkTexts read(const Json &envelope)
    {
        const StudentText title =
            StudentText::read(envelope, "title", QStringLiteral("标题"), maxTitleChars, true);
        const StudentText note =
            StudentText::read(envelope, "note", QStringLiteral("备注"), maxNoteChars, true);
        return {title.text.isEmpty() ? QStringLiteral("截图标记") : title.text, note.text,
                title.refusal ? title.refusal : note.refusal};
    }
};

Json snapshotNotFound()
{
    return failureAnswer("SNAPSHOT_NOT_FOUND", QStringLiteral("截图标记不存在或已删除"));
}

ActionReply captureSnapshot(const ActionRequest &request)
{
    const LessonAccess access = requestedLesson(request);
    // This must come before access.lesson is dereferenced below.
    if (std::optional<Json> refusal = access.refusal())
        return *refusal;
    const std::optional<qint64> position = positionOf(request.envelope);
    if (!position)
        return invalidPosition();
    // Sent only once the player knows it.
    const qint64 durationMs = positionOf(request.envelope, "durationMs").value_or(0);
    const BookmarkTexts texts = BookmarkTexts::read(request.envelope);
    if (texts.refusal)
        return *texts.refusal;
    QString id;
    // admitNew checks the per-lesson limit and the rates, then runs the lambda in the same
    // transaction. The lambda fills id before admitNew returns, and a refusal means it never ran.
    if (std::optional<ActionReply> refusal =
            WriteBudget(request).admitNew(StudentWrite::Bookmark, access.lesson->ref, [&] {
                id = SnapshotStore(request.database)
                         .add(request.account->id, access.lesson->ref, *position, durationMs,
                              texts.title, texts.note, request.nowMs);
            }))
        return *refusal;
    return successAnswer({{"snapshotId", toStdString(id)}});
}

ActionReply updateSnapshot(const ActionRequest &request)
{
    const BookmarkTexts texts = BookmarkTexts::read(request.envelope);
    if (texts.refusal)
        return *texts.refusal;
    // The write is counted before the bookmark is looked up, so an unknown snapshotId uses budget
    // too.
    if (std::optional<ActionReply> refusal = WriteBudget(request).admit(StudentWrite::Bookmark))
        return *refusal;
    if (!SnapshotStore(request.database)
             .update(request.account->id, textOf(request.envelope, "snapshotId").trimmed(),
                     texts.title, texts.note))
        return snapshotNotFound();
    return successAnswer();
}

ActionReply deleteSnapshot(const ActionRequest &request)
{
    if (std::optional<ActionReply> refusal = WriteBudget(request).admit(StudentWrite::Bookmark))
        return *refusal;
    if (!SnapshotStore(request.database)
             .remove(request.account->id, textOf(request.envelope, "snapshotId").trimmed()))
        return snapshotNotFound();
    return successAnswer();
}

ActionReply listSnapshots(const ActionRequest &request)
{
    return successAnswer({{"snapshots", SnapshotStore(request.database).archive(request.account->id)}});
}

} // namespace

void addSnapshotActions(ActionRouter &router)
{
    const SessionRule rule = SessionRule::PhoneChecked;
    router.add(QStringLiteral("captureLessonSnapshot"), rule, captureSnapshot);
    router.add(QStringLiteral("updateLessonSnapshot"), rule, updateSnapshot);
    router.add(QStringLiteral("deleteLessonSnapshot"), rule, deleteSnapshot);
    router.add(QStringLiteral("listLessonSnapshots"), rule, listSnapshots);
}

} // namespace server
