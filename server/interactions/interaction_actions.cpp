/*
 * Answers the requests by which a student reads and writes the interactions of a lesson. Except
 * for deleting a note, each handler first resolves the lesson and stops at a refusal; only after
 * that may access.lesson be used. Handlers that take content or a score then check it, ask
 * WriteBudget for admission and reach a store last, so malformed input is turned down before the
 * budget is asked. Danmaku and discussions also get a held flag from moderation, which decides
 * their stored status. addInteractionActions() registers the handlers with the router.
 */
#include "server/interactions/interaction_actions.h"

#include "server/interactions/danmaku_store.h"
#include "server/interactions/discussion_store.h"
#include "server/interactions/note_store.h"
#include "server/interactions/post_moderation.h"
#include "server/interactions/rating_store.h"
#include "server/interactions/request_fields.h"
#include "server/interactions/snapshot_store.h"
#include "server/interactions/write_budget.h"
#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"

namespace server {

namespace {

constexpr qsizetype maxDanmakuChars = 100;
constexpr qsizetype maxNoteChars = 500;
constexpr qsizetype maxDiscussionChars = 1000;
// What other students post is listed newest first up to these numbers (the protocol has no
// paging), so that the answer stays small whatever a lesson holds and always carries the
// student's own notes, bookmarks and rating, whose numbers the write limits bound. The band
// shows five danmaku; two hundred discussions are weeks of a busy lesson.
constexpr int listedDanmaku = 200;
constexpr int listedDiscussions = 200;

ActionReply listInteractions(const ActionRequest &request)
{
    const LessonAccess access = requestedLesson(request);
    if (std::optional<Json> refusal = access.refusal())
        return *refusal;
    const qint64 accountRef = request.account->id;
    const qint64 lessonRef = access.lesson->ref;
    Database &database = request.database;
    // Danmaku are read without naming the viewer, so the student's own held ones are missing here,
    // whereas discussions get accountRef and include them.
    return successAnswer(
        {{"danmaku", DanmakuStore(database).approved(lessonRef, listedDanmaku)},
         {"discussions", DiscussionStore(database).ofLesson(lessonRef, accountRef, listedDiscussions)},
         {"rating", {{"score", RatingStore(database).scoreOf(accountRef, lessonRef)}}},
         {"notes", NoteStore(database).ofLesson(accountRef, lessonRef)},
         {"snapshots", SnapshotStore(database).ofLesson(accountRef, lessonRef)}});
}

ActionReply sendDanmaku(const ActionRequest &request, const PostModeration &moderation)
{
    const LessonAccess access = requestedLesson(request);
    if (std::optional<Json> refusal = access.refusal())
        return *refusal;
    const StudentText content =
        StudentText::read(request.envelope, "content", QStringLiteral("弹幕"), maxDanmakuChars);
    if (content.refusal)
        return *content.refusal;
    const std::optional<qint64> position = positionOf(request.envelope);
    if (!position)
        return invalidPosition();
    // Decided once and used for both the stored row and the answer, so the status told to the
    // client matches the one saved.
    const bool held = moderation.holds(content.text);
    // Filled by the callback that inserts the row, and read only after admitNew() has returned no
    // refusal.
    QString id;
    if (std::optional<ActionReply> refusal =
            WriteBudget(request).admitNew(StudentWrite::Danmaku, access.lesson->ref, [&] {
                id = DanmakuStore(request.database)
                         .add(request.account->id, access.lesson->ref, *position, content.text,
                              held, request.nowMs);
            }))
        return *refusal;
    return successAnswer({{"danmakuId", toStdString(id)}, {"status", held ? "pending" : "approved"}});
}

ActionReply rateLesson(const ActionRequest &request)
{
    const LessonAccess access = requestedLesson(request);
    if (std::optional<Json> refusal = access.refusal())
        return *refusal;
    const auto score = request.envelope.find("score");
    // The type test comes first, so the comparisons meet an integer: 1 and 5 pass, while 0, 6, 4.5
    // and "5" give INVALID_SCORE. The range also keeps get<int>() below from overflowing.
    if (score == request.envelope.end() || !score->is_number_integer() || *score < 1 || *score > 5)
        return failureAnswer("INVALID_SCORE", QStringLiteral("评分须为 1 到 5 分"));
    if (std::optional<ActionReply> refusal = WriteBudget(request).admit(StudentWrite::Rating))
        return *refusal;
    RatingStore(request.database)
        .rate(request.account->id, access.lesson->ref, score->get<int>(), request.nowMs);
    return successAnswer({{"rating", {{"score", score->get<int>()}}}});
}

ActionReply saveDiscussion(const ActionRequest &request, const PostModeration &moderation)
{
    const LessonAccess access = requestedLesson(request);
    if (std::optional<Json> refusal = access.refusal())
        return *refusal;
    const StudentText content =
        StudentText::read(request.envelope, "content", QStringLiteral("讨论"), maxDiscussionChars);
    if (content.refusal)
        return *content.refusal;
    // Blanks around the type are dropped but case counts: " question " passes, "Question" gives
    // INVALID_TYPE.
    const QString type = textOf(request.envelope, "type").trimmed();
    if (type != QStringLiteral("question") && type != QStringLiteral("comment"))
        return failureAnswer("INVALID_TYPE", QStringLiteral("讨论类型无效"));
    // The author is the signed-in account under its own name; a displayName in the request
    // is not taken, so that nobody posts as somebody else (or as the teacher).
    const bool held = moderation.holds(content.text);
    Json post;
    if (std::optional<ActionReply> refusal =
            WriteBudget(request).admitNew(StudentWrite::Discussion, access.lesson->ref, [&] {
                // add() gives the post as read back from the table, so the answer carries the
                // display name and masked phone without a second request.
                post = DiscussionStore(request.database)
                           .add(request.account->id, access.lesson->ref, type, content.text,
                                held, request.nowMs);
            }))
        return *refusal;
    return successAnswer({{"discussion", post}, {"status", held ? "pending" : "approved"}});
}

// One action both creates and edits: an empty noteId adds a note through admitNew(), any other
// updates that note after admit(). Notes do not go through moderation; listInteractions() reads
// them by the student's own account.
ActionReply saveNote(const ActionRequest &request)
{
    const LessonAccess access = requestedLesson(request);
    if (std::optional<Json> refusal = access.refusal())
        return *refusal;
    const StudentText content =
        StudentText::read(request.envelope, "content", QStringLiteral("笔记"), maxNoteChars);
    if (content.refusal)
        return *content.refusal;
    const std::optional<qint64> position = positionOf(request.envelope);
    if (!position)
        return invalidPosition();
    NoteStore notes(request.database);
    // A noteId of blanks only is trimmed to empty and so creates a new note.
    const QString noteId = textOf(request.envelope, "noteId").trimmed();
    WriteBudget budget(request);
    if (noteId.isEmpty()) {
        QString id;
        if (std::optional<ActionReply> refusal =
                budget.admitNew(StudentWrite::Note, access.lesson->ref, [&] {
                    id = notes.add(request.account->id, access.lesson->ref, *position,
                                   content.text, request.nowMs);
                }))
            return *refusal;
        return successAnswer({{"noteId", toStdString(id)}});
    }
    // The budget is asked before the note is looked for, so an edit that ends in NOTE_NOT_FOUND
    // has already been admitted as a write.
    if (std::optional<ActionReply> refusal = budget.admit(StudentWrite::Note))
        return *refusal;
    if (!notes.update(request.account->id, access.lesson->ref, noteId, *position, content.text,
                      request.nowMs))
        return failureAnswer("NOTE_NOT_FOUND", QStringLiteral("笔记不存在或已删除"));
    return successAnswer({{"noteId", toStdString(noteId)}});
}

// Deletion asks for admission under StudentWrite::Note, the same kind as adding and editing. No
// lesson is resolved, so remove() gets just the account and the note id to find the row.
ActionReply deleteNote(const ActionRequest &request)
{
    // A student may delete a note of a course whose entitlement has ended: it is the
    // student's own text.
    if (std::optional<ActionReply> refusal = WriteBudget(request).admit(StudentWrite::Note))
        return *refusal;
    if (!NoteStore(request.database)
             .remove(request.account->id, textOf(request.envelope, "noteId").trimmed()))
        return failureAnswer("NOTE_NOT_FOUND", QStringLiteral("笔记不存在或已删除"));
    return successAnswer();
}

} // namespace

// The lambdas keep a reference to moderation, so it must outlive the router's use of them. The
// handlers read request.account->id without a check, so each action needs a session rule under
// which the account is set.
void addInteractionActions(ActionRouter &router, const PostModeration &moderation)
{
    const SessionRule rule = SessionRule::PhoneChecked;
    router.add(QStringLiteral("listLessonInteractions"), rule, listInteractions);
    router.add(QStringLiteral("sendDanmaku"), rule, [&moderation](const ActionRequest &request) {
        return sendDanmaku(request, moderation);
    });
    router.add(QStringLiteral("rateLesson"), rule, rateLesson);
    router.add(QStringLiteral("saveLessonDiscussion"), rule,
               [&moderation](const ActionRequest &request) {
                   return saveDiscussion(request, moderation);
               });
    router.add(QStringLiteral("saveLessonNote"), rule, saveNote);
    router.add(QStringLiteral("deleteLessonNote"), rule, deleteNote);
}

} // namespace server
