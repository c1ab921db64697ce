/*
 * Holds what a study page shows of a lesson's interactions and carries out the student's actions
 * on them. showLesson() sets the lesson and starts a load, whose answer fills the comments,
 * timeline, discussions and rating. The posting, editing and deleting coroutines check their
 * input, call the backend and, on success, patch these lists in place instead of reloading. As the
 * page can vanish or move to another lesson during any wait, they remember the lesson id
 * beforehand and compare it before changing a list. The invokable wrappers start these coroutines
 * for the views.
 */
#include "interactions/lesson_interactions.h"

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/transport_failure.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "core/tolerant_readers.h"
#include "interactions/interactions_content.h"
#include "interactions/lesson_playhead.h"
#include "interactions/text_prompt.h"

#include <QPointer>
#include <algorithm>

namespace {

// Entries without an id can be listed, but the backend cannot be told which one to change.
const QString missingIdText = QStringLiteral("这条历史记录缺少标识，请刷新后重试");
// The longest note the editor takes.
constexpr int noteMaxLength = 500;

// The backend's message of a refusal, else `fallback`.
QString refusalText(const BackendResult &answer, const QString &fallback)
{
    return cleanText(fieldOf(answer, "msg"), fallback);
}

} // namespace

LessonInteractions::LessonInteractions(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(dependencies)
{
}

QString LessonInteractions::countText() const
{
    return QString::number(discussionCount()) + QStringLiteral(" 条");
}

QString LessonInteractions::chipText() const
{
    // Three discussions give "3 条互动"; none gives the bare word without a number.
    return discussionCount() == 0 ? QStringLiteral("互动") : countText() + QStringLiteral("互动");
}

QString LessonInteractions::ratingText() const
{
    // A rating of 0 stands for not rated, so it never shows as "0 分".
    return m_rating > 0 ? QString::number(m_rating) + QStringLiteral(" 分") : QStringLiteral("待提交");
}

// The precondition for whatever is sent with lessonRequest(): both a signed-in account and a shown
// lesson.
bool LessonInteractions::canPost() const
{
    return !m_deps.account.phone().isEmpty() && !m_lessonId.isEmpty();
}

// Reads the current lesson, so it has to be called before a wait; afterwards it could name another
// one.
Json LessonInteractions::lessonRequest() const
{
    Json data = Json::object();
    data["phone"] = toStdString(m_deps.account.phone());
    data["lessonId"] = toStdString(m_lessonId);
    return data;
}

void LessonInteractions::showLesson(const QString &lessonId, const QString &lessonTitle)
{
    // Cleared at once so that the old lesson's entries never appear under the new title. Showing
    // the same lesson again keeps its lists until the new answer arrives.
    if (lessonId != m_lessonId)
        clearLists();
    m_lessonId = lessonId;
    m_lessonTitle = lessonTitle;
    emit lessonChanged();
    QCoro::connect(load(), this, [] {});
}

QCoro::Task<> LessonInteractions::load()
{
    if (!canPost()) {
        ++m_loadGeneration; // a load still under way is for another lesson or account
        clearLists();
        setLoading(false);
        co_return;
    }
    QPointer<LessonInteractions> self(this);
    // Loads may overlap when lessons change quickly; only the one holding the latest number may
    // fill the lists.
    const int generation = ++m_loadGeneration;
    setLoading(true);
    const BackendResult answer =
        co_await m_deps.backend.call(QString::fromLatin1("listLessonInteractions"), lessonRequest());
    // Returns without resetting the loading flag, which by now belongs to the newer load.
    if (!self || generation != m_loadGeneration)
        co_return;
    // After a failed or refused load the lists stay as they are and no message is shown.
    if (isTrue(answer, "success")) {
        InteractionsContent content = InteractionsContent::fromReply(answer, m_deps.clock.nowMs());
        m_comments = std::move(content.comments);
        emit commentsChanged();
        setTimeline(std::move(content.timeline));
        m_discussions.reset(std::move(content.discussions));
        emit discussionsChanged();
        setRating(content.rating);
    }
    setLoading(false);
}

// Returns its outcome instead of flashing it; sendDanmaku() passes it on to the views.
QCoro::Task<ActionFeedback> LessonInteractions::postDanmaku(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        co_return ActionFeedback::failed(QStringLiteral("请输入弹幕内容"));
    if (!canPost())
        co_return ActionFeedback::failed(QStringLiteral("请先登录后再发送弹幕"));

    QPointer<LessonInteractions> self(this);
    const QString lessonId = m_lessonId;
    Json data = lessonRequest();
    // Taken before the call, so the comment is tied to the moment of sending and not to that of
    // the answer.
    data["positionMs"] = qint64(m_deps.playhead.position().count());
    data["content"] = toStdString(text);
    data["mode"] = "scroll";
    const BackendResult answer = co_await m_deps.backend.call(QString::fromLatin1("sendDanmaku"), std::move(data));
    // No member may be touched any more, so a neutral outcome is returned whatever the answer
    // says.
    if (!self)
        co_return ActionFeedback::done(QStringLiteral("弹幕已提交"), 0xF800);

    if (isTransportFailure(answer)) {
        const QString failure = QStringLiteral("弹幕发送失败，请稍后再试");
        m_deps.messages.show(failure);
        co_return ActionFeedback::failed(failure);
    }
    if (!isTrue(answer, "success")) {
        const QString failure = refusalText(answer, QStringLiteral("弹幕发送失败"));
        m_deps.messages.show(failure);
        co_return ActionFeedback::failed(failure);
    }
    // A comment held for approval is reported as submitted but not added to the list.
    if (cleanText(fieldOf(answer, "status")) == QLatin1String("pending")) {
        const QString held = QStringLiteral("弹幕已提交，审核通过后显示");
        m_deps.messages.show(held);
        co_return ActionFeedback::done(held, 0xE556);
    }
    // If the page has moved on, the comment was still sent, but it must not appear among another
    // lesson's.
    if (lessonId == m_lessonId) {
        m_comments.prepend(text);
        emit commentsChanged();
    }
    co_return ActionFeedback::done(QStringLiteral("弹幕已发送"), 0xF0147);
}

void LessonInteractions::rate(int score)
{
    // Shown before anything is sent, and even without a login. A score of 7 is clamped to 5, and
    // the request below carries that same 5.
    setRating(std::clamp(score, 0, 5));
    if (!canPost())
        return;
    Json data = lessonRequest();
    data["score"] = m_rating;
    data["feedback"] = "";
    data["tags"] = Json::array();
    // Nothing waits for the answer and nothing is shown either way.
    QCoro::connect(m_deps.backend.call(QString::fromLatin1("rateLesson"), std::move(data)), this,
                   [](const BackendResult &) {});
}

QCoro::Task<> LessonInteractions::postDiscussion(QString text, PostKind kind)
{
    text = text.trimmed();
    if (text.isEmpty())
        co_return;
    if (!canPost()) {
        m_deps.messages.show(QStringLiteral("请先登录后再参与讨论"));
        co_return;
    }
    // Text and kind live in the coroutine's frame; the lesson id is copied because the member may
    // change during the call.
    QPointer<LessonInteractions> self(this);
    const QString lessonId = m_lessonId;
    const bool question = kind == PostKind::Question;
    const std::string type = question ? "question" : "comment";
    const QString displayName = m_deps.account.displayName();
    Json data = lessonRequest();
    data["content"] = toStdString(text);
    data["type"] = type;
    if (!displayName.isEmpty())
        data["displayName"] = toStdString(displayName);
    const BackendResult answer =
        co_await m_deps.backend.call(QString::fromLatin1("saveLessonDiscussion"), std::move(data));
    // After a lesson change the answer is dropped entirely: no entry, no signal and no message.
    if (!self || lessonId != m_lessonId)
        co_return;
    if (!isTrue(answer, "success")) {
        m_deps.messages.show(refusalText(answer, QStringLiteral("讨论发布失败")));
        co_return;
    }
    // The backend's own version is preferred. Without one, an equivalent object is put together
    // from what was sent, so that both cases go through the same reader.
    Json stored = fieldOf(answer, "discussion");
    if (!stored.is_object()) {
        stored = Json::object();
        stored["content"] = toStdString(text);
        stored["type"] = type;
        stored["displayName"] = toStdString(displayName);
        // Stamped with the present time, so the new post counts as just written.
        stored["createdAt"] = m_deps.clock.nowMs();
    }
    // A stored post with empty content yields no entry; the post is reported as successful all the
    // same.
    if (std::optional<DiscussionEntry> entry = DiscussionEntry::fromJson(stored, m_deps.clock.nowMs())) {
        m_discussions.prepend(std::move(*entry));
        emit discussionsChanged();
    }
    emit posted(kind, text);
    const ActionFeedback feedback = question ? ActionFeedback::done(QStringLiteral("提问已提交"), 0xF7E5)
                                             : ActionFeedback::done(QStringLiteral("讨论已发布"), 0xF79D);
    emit flashed(feedback);
    // Cleared first, so the confirmation replaces older messages; the other way round it would be
    // wiped itself.
    m_deps.messages.clear();
    m_deps.messages.show(feedback.message);
}

QCoro::Task<> LessonInteractions::saveNote(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        co_return;
    if (!canPost()) {
        m_deps.messages.show(QStringLiteral("请先登录后再保存笔记"));
        co_return;
    }
    // Without an edited entry storeNote() adds a new note, here at the current playback position.
    co_await storeNote(m_deps.playhead.position(), std::move(text), std::nullopt);
}

QCoro::Task<> LessonInteractions::noteAt(std::chrono::milliseconds position, QString text)
{
    // Checked before the prompt opens, so nobody types a note that cannot be stored.
    if (!canPost()) {
        m_deps.messages.show(QStringLiteral("请先登录后再保存笔记"));
        co_return;
    }
    QPointer<LessonInteractions> self(this);
    const QString lessonId = m_lessonId;
    TextPrompt::Request request;
    request.title = QStringLiteral("记为笔记");
    // Cut to the editor's own limit: of a 620-character text the first 500 are offered.
    request.text = text.left(noteMaxLength);
    request.maxLength = noteMaxLength;
    const std::optional<QString> kept = co_await m_deps.prompt.ask(std::move(request));
    // The lesson has to be unchanged here because storeNote() sends the current one; otherwise the
    // note would land in the wrong lesson. A cancelled or emptied prompt stores nothing.
    if (!self || lessonId != m_lessonId || !kept || kept->isEmpty())
        co_return;
    co_await storeNote(position, *kept, std::nullopt);
}

// Serves new notes and edits alike: `edited` is empty for a new note, otherwise it is the entry as
// it was before the change and supplies the note id.
QCoro::Task<> LessonInteractions::storeNote(std::chrono::milliseconds position, QString text,
                                            std::optional<TimelineEntry> edited)
{
    QPointer<LessonInteractions> self(this);
    const QString lessonId = m_lessonId;
    Json data = lessonRequest();
    data["positionMs"] = qint64(position.count());
    data["content"] = toStdString(text);
    if (edited)
        data["noteId"] = toStdString(edited->id);
    const BackendResult answer = co_await m_deps.backend.call(QString::fromLatin1("saveLessonNote"), std::move(data));
    if (!self || lessonId != m_lessonId)
        co_return;
    // Only edits have this separate text; a new note goes on to the next check.
    if (edited && isTransportFailure(answer)) {
        m_deps.messages.show(QStringLiteral("更新失败，请稍后再试"));
        co_return;
    }
    if (!isTrue(answer, "success")) {
        m_deps.messages.show(refusalText(answer, QStringLiteral("笔记保存失败")));
        co_return;
    }
    TimelineEntry note;
    // An edit keeps its old id when the answer names none. A new note may end up with an empty id;
    // it is listed, but editEntry() and deleteEntry() refuse it.
    note.id = cleanText(fieldOf(answer, "noteId"), edited ? edited->id : QString());
    note.text = text;
    note.position = position;

    // Copied after the wait, so changes made to the timeline during the call are kept.
    QList<TimelineEntry> entries = m_timeline.records();
    auto replaced = entries.end();
    if (edited) {
        // An exact match comes first; the id is the fallback for an entry that changed since the
        // edit began.
        replaced = std::find(entries.begin(), entries.end(), *edited);
        if (replaced == entries.end() && !edited->id.isEmpty())
            replaced = std::find_if(entries.begin(), entries.end(),
                                    [&](const TimelineEntry &e) { return e.id == edited->id; });
    }
    // An edited note no longer in the list is added again, since the backend has just confirmed
    // it.
    if (replaced != entries.end())
        *replaced = note;
    else
        entries.append(note);
    setTimeline(std::move(entries));
    if (!edited)
        emit noteSaved(text);
}

// Takes a copy of the entry, because the timeline can be reset while the prompt is open.
QCoro::Task<> LessonInteractions::editEntry(TimelineEntry entry)
{
    if (entry.id.isEmpty()) {
        m_deps.messages.show(missingIdText);
        co_return;
    }
    QPointer<LessonInteractions> self(this);
    const QString lessonId = m_lessonId;
    TextPrompt::Request request;
    request.title = entry.isSnapshot ? QStringLiteral("编辑截图标记") : QStringLiteral("编辑笔记");
    request.text = entry.text;
    request.maxLength = entry.isSnapshot ? 200 : noteMaxLength;
    const std::optional<QString> newText = co_await m_deps.prompt.ask(std::move(request));
    if (!self || lessonId != m_lessonId || !newText || newText->isEmpty())
        co_return;
    // Checked after the prompt, as the account may have signed out while it was open.
    if (m_deps.account.phone().isEmpty()) {
        m_deps.messages.show(QStringLiteral("请先登录后再编辑"));
        co_return;
    }
    // Notes share the saving path of new ones and keep their position; bookmarks have their own
    // backend action below.
    if (!entry.isSnapshot) {
        co_await storeNote(entry.position, *newText, entry);
        co_return;
    }

    Json data = Json::object();
    data["phone"] = toStdString(m_deps.account.phone());
    data["snapshotId"] = toStdString(entry.id);
    data["title"] = "截图标记";
    data["note"] = toStdString(*newText);
    const BackendResult answer =
        co_await m_deps.backend.call(QString::fromLatin1("updateLessonSnapshot"), std::move(data));
    if (!self || lessonId != m_lessonId)
        co_return;
    if (isTransportFailure(answer)) {
        m_deps.messages.show(QStringLiteral("更新失败，请稍后再试"));
        co_return;
    }
    if (!isTrue(answer, "success")) {
        m_deps.messages.show(refusalText(answer, QStringLiteral("更新失败")));
        co_return;
    }
    QList<TimelineEntry> entries = m_timeline.records();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const TimelineEntry &e) { return e.id == entry.id; });
    // If a load has dropped the entry meanwhile, the list stays as it is and the update is still
    // confirmed.
    if (found != entries.end()) {
        *found = found->withText(*newText);
        setTimeline(std::move(entries));
    }
    emit flashed(ActionFeedback::done(QStringLiteral("截图标记已更新"), 0xF635));
}

QCoro::Task<> LessonInteractions::deleteEntry(TimelineEntry entry)
{
    if (entry.id.isEmpty()) {
        m_deps.messages.show(missingIdText);
        co_return;
    }
    QPointer<LessonInteractions> self(this);
    const QString lessonId = m_lessonId;
    const QString confirm = QStringLiteral("删除");
    DialogService::Request request;
    request.title = entry.isSnapshot ? QStringLiteral("删除截图标记？") : QStringLiteral("删除笔记？");
    request.body = QStringLiteral("删除后无法恢复。");
    request.buttons = {QStringLiteral("取消"), confirm};
    request.primaryButton = confirm;
    const QString choice = co_await m_deps.dialogs.ask(std::move(request));
    // Anything but the confirming button counts as a refusal, including a dialog closed without a
    // choice.
    if (!self || lessonId != m_lessonId || choice != confirm)
        co_return;

    Json data = Json::object();
    data["phone"] = toStdString(m_deps.account.phone());
    // The key and the action name both follow the entry's kind and have to agree.
    data[entry.isSnapshot ? "snapshotId" : "noteId"] = toStdString(entry.id);
    const QString action = entry.isSnapshot ? QStringLiteral("deleteLessonSnapshot") : QStringLiteral("deleteLessonNote");
    const BackendResult answer = co_await m_deps.backend.call(action, std::move(data));
    if (!self || lessonId != m_lessonId)
        co_return;
    if (isTransportFailure(answer)) {
        m_deps.messages.show(QStringLiteral("删除失败，请稍后再试"));
        co_return;
    }
    if (!isTrue(answer, "success")) {
        m_deps.messages.show(refusalText(answer, QStringLiteral("删除失败")));
        co_return;
    }
    QList<TimelineEntry> entries = m_timeline.records();
    // Entries without an id are never swept along, because an empty id was turned away at the
    // start.
    entries.removeIf([&](const TimelineEntry &e) { return e.id == entry.id; });
    setTimeline(std::move(entries));
    emit flashed(ActionFeedback::done(entry.isSnapshot ? QStringLiteral("截图标记已删除") : QStringLiteral("笔记已删除"),
                                      0xF696));
}

void LessonInteractions::jumpTo(const TimelineEntry &entry)
{
    // Nothing happens while the player is not ready, nor for an entry at position 0.
    if (m_deps.playhead.isReady() && entry.position.count() != 0)
        m_deps.playhead.seekTo(entry.position);
}

void LessonInteractions::sendDanmaku(const QString &text)
{
    QCoro::connect(postDanmaku(text), this, [this, text](const ActionFeedback &feedback) {
        emit flashed(feedback);
        // Trimmed the same way as in postDanmaku(), so receivers get the text as it was sent. The
        // untrimmed input would differ for " hi ".
        emit danmakuAnswered(text.trimmed(), feedback);
    });
}

void LessonInteractions::post(const QString &text, PostKind kind)
{
    QCoro::connect(postDiscussion(text, kind), this, [] {});
}

void LessonInteractions::addNote(const QString &text)
{
    QCoro::connect(saveNote(text), this, [] {});
}

void LessonInteractions::noteFrom(std::chrono::milliseconds position, const QString &text)
{
    QCoro::connect(noteAt(position, text), this, [] {});
}

void LessonInteractions::editAt(int row)
{
    // The row may be outdated when the call arrives; one outside the timeline is ignored, as in
    // the two methods below.
    if (row >= 0 && row < m_timeline.records().size())
        QCoro::connect(editEntry(m_timeline.records().at(row)), this, [] {});
}

void LessonInteractions::deleteAt(int row)
{
    if (row >= 0 && row < m_timeline.records().size())
        QCoro::connect(deleteEntry(m_timeline.records().at(row)), this, [] {});
}

void LessonInteractions::jumpToAt(int row)
{
    if (row >= 0 && row < m_timeline.records().size())
        jumpTo(m_timeline.records().at(row));
}

// Entry point for bookmarks that LessonCapture has stored; the caller makes sure that the lesson
// is still the shown one.
void LessonInteractions::addTimelineEntry(const TimelineEntry &entry)
{
    QList<TimelineEntry> entries = m_timeline.records();
    entries.append(entry);
    setTimeline(std::move(entries));
}

// Also resets the rating, so nothing of a former lesson or account remains.
void LessonInteractions::clearLists()
{
    m_comments.clear();
    emit commentsChanged();
    setTimeline({});
    m_discussions.reset({});
    emit discussionsChanged();
    setRating(0);
}

void LessonInteractions::setTimeline(QList<TimelineEntry> entries)
{
    // Every change of the timeline comes through here, so callers may append anywhere and the
    // model still stays in order of position.
    sortByPosition(entries);
    m_timeline.reset(std::move(entries));
}

void LessonInteractions::setRating(int rating)
{
    if (rating == m_rating)
        return;
    m_rating = rating;
    emit ratingChanged();
}

void LessonInteractions::setLoading(bool loading)
{
    // A load that overtakes another sets true again without a second signal.
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}
