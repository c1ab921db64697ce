/*
 * Runs a capture from the key press to its final feedback. The study page's action checks player,
 * busy flag and login, fixes the lesson and position, and hands them to a flow that asks for the
 * quota, shows one dialog and possibly stores a bookmark. The full-screen action wraps that same
 * action, so both share its checks and its busy flag. The steps are coroutines that can outlive
 * the page: after each wait they test a QPointer before touching members, and still return some
 * feedback when the page has gone.
 */
#include "interactions/lesson_capture.h"

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/transport_failure.h"
#include "core/message_bar.h"
#include "core/next_signal.h"
#include "core/time_code.h"
#include "core/tolerant_readers.h"
#include "interactions/capture_player.h"
#include "interactions/cloud_capture_dialog.h"
#include "interactions/lesson_interactions.h"
#include "interactions/local_capture_dialog.h"

#include <memory>

namespace {

constexpr int doneIcon = 0xF800;
constexpr int capturingIcon = 0xF008D;
constexpr int bookmarkIcon = 0xF635;
const QString bookmarkTitle = QStringLiteral("截图标记");

// The result of a flow whose page was destroyed during a wait; captureAction() then returns it
// without flashing.
ActionFeedback pageClosed()
{
    return ActionFeedback::done(QStringLiteral("页面已关闭"), doneIcon);
}

} // namespace

LessonCapture::LessonCapture(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(dependencies)
{
}

// The dialogs are children; they go with the page, and a flow waiting on one ends.
LessonCapture::~LessonCapture() = default;

void LessonCapture::capture()
{
    // The outcome has been flashed inside the action already, so the result is dropped here.
    QCoro::connect(captureAction(), this, [](const ActionFeedback &) {});
}

void LessonCapture::captureFromFullScreen()
{
    QCoro::connect(fullScreenCaptureAction(), this, [](const ActionFeedback &) {});
}

QCoro::Task<ActionFeedback> LessonCapture::captureAction()
{
    if (!m_deps.player.isReady()) {
        const ActionFeedback refused = ActionFeedback::failed(QStringLiteral("视频尚未就绪"));
        flash(refused);
        co_return refused;
    }
    // Also reached from full screen while a study page capture is running: the second request is
    // answered, not queued.
    if (m_busy) {
        const ActionFeedback running = ActionFeedback::done(QStringLiteral("正在保存上一张截图"), doneIcon);
        flash(running);
        co_return running;
    }
    const QString lessonId = m_deps.interactions.lessonId();
    if (m_deps.account.phone().isEmpty() || lessonId.isEmpty()) {
        const ActionFeedback refused = ActionFeedback::failed(QStringLiteral("请先登录后再截图标记"));
        flash(refused);
        co_return refused;
    }

    QPointer<LessonCapture> self(this);
    // Set before the first wait, so a second key press finds the flag; every exit above leaves it
    // untouched.
    setBusy(m_busy, true);
    // Read once, before the quota call: the video may play on, yet dialog, bookmark and feedback
    // all name the moment of the key press.
    const std::chrono::milliseconds position = m_deps.player.position();
    flash(ActionFeedback::done(QStringLiteral("正在截图标记 ") + timeCode(position), capturingIcon));
    const ActionFeedback outcome = co_await runFlow(lessonId, position);
    if (!self)
        co_return outcome;
    setBusy(m_busy, false);
    flash(outcome);
    co_return outcome;
}

QCoro::Task<ActionFeedback> LessonCapture::fullScreenCaptureAction()
{
    // A flag of its own, because m_busy is not set until captureAction() has passed its checks and
    // is cleared there.
    if (m_fullScreenBusy) {
        const ActionFeedback running = ActionFeedback::done(QStringLiteral("正在保存上一条截图标记"), doneIcon);
        emit fullScreenFlashed(running);
        co_return running;
    }
    QPointer<LessonCapture> self(this);
    setBusy(m_fullScreenBusy, true);
    emit fullScreenFlashed(ActionFeedback::done(
        QStringLiteral("正在保存截图标记 ") + timeCode(m_deps.player.position()), capturingIcon));
    // The study page's action also emits its own flashes, so one full-screen capture is reported
    // through both signals.
    const ActionFeedback outcome = co_await captureAction();
    if (!self)
        co_return outcome;
    setBusy(m_fullScreenBusy, false);
    emit fullScreenFlashed(outcome);
    co_return outcome;
}

// The lesson id is taken by value, since the coroutine goes on using it after waits during which
// the page may switch lessons.
QCoro::Task<ActionFeedback> LessonCapture::runFlow(QString lessonId, std::chrono::milliseconds position)
{
    QPointer<LessonCapture> self(this);
    Json request = Json::object();
    request["lessonId"] = toStdString(lessonId);
    const BackendResult quota =
        co_await m_deps.backend.call(QString::fromLatin1("getLessonCaptureQuota"), std::move(request));
    if (!self)
        co_return pageClosed();

    // Only the exact mode "local" takes this branch; any other answer, including one without a
    // mode, leads to the cloud dialog.
    if (cleanText(fieldOf(quota, "captureMode")) == QLatin1String("local")) {
        m_deps.player.pause();
        // Passed on as unknown (nullopt) when it is no number, so that a missing count is not
        // mistaken for 0 left.
        const Json &remaining = fieldOf(quota, "remaining");
        auto *dialog = new LocalCaptureDialog(
            {m_deps.backend, m_deps.clock, m_deps.player, m_deps.saver}, lessonId, position.count(),
            holdsNumber(remaining) ? std::optional<qint64>(readInt(remaining)) : std::nullopt, this);
        const QString outcome = co_await outcomeOf(dialog, m_localDialog);
        if (!self)
            co_return pageClosed();
        // Any other result ends the flow here; only the bookmark result of either dialog goes on
        // to keepBookmark().
        if (outcome != LocalCaptureDialog::bookmarkResult)
            co_return ActionFeedback::done(QStringLiteral("本地图片不上传云端，请以截图窗口的保存结果为准"), doneIcon);
    } else {
        auto *dialog = new CloudCaptureDialog({m_deps.backend, m_deps.clock, m_deps.device}, lessonId,
                                              position.count(), QString(), this);
        dialog->open();
        const QString outcome = co_await outcomeOf(dialog, m_cloudDialog);
        if (!self)
            co_return pageClosed();
        if (outcome != CloudCaptureDialog::bookmarkResult)
            co_return ActionFeedback::done(QStringLiteral("截图结果可在画面收藏中查看"), doneIcon);
    }
    co_return co_await keepBookmark(lessonId, position);
}

template<typename Dialog>
QCoro::Task<QString> LessonCapture::outcomeOf(Dialog *dialog, QPointer<Dialog> &published)
{
    QPointer<LessonCapture> self(this);
    // Shared with the slot below, so the string stays valid whichever of the two, coroutine or
    // connection, ends first.
    auto outcome = std::make_shared<QString>();
    // Connected before the wait, so the result is recorded by the time the coroutine goes on.
    connect(dialog, &Dialog::finished, dialog, [outcome](const QString &result) { *outcome = result; });
    published = dialog;
    emit dialogChanged();
    co_await nextSignal(dialog, &Dialog::finished);
    if (!self)
        co_return QString();
    // Unpublished and announced before the deletion, so the view lets go of the dialog while it
    // still exists. deleteLater() is needed because this may run inside the dialog's own signal.
    published = nullptr;
    emit dialogChanged();
    dialog->deleteLater();
    co_return *outcome;
}

QCoro::Task<ActionFeedback> LessonCapture::keepBookmark(QString lessonId, std::chrono::milliseconds position)
{
    QPointer<LessonCapture> self(this);
    Json request = Json::object();
    request["phone"] = toStdString(m_deps.account.phone());
    request["lessonId"] = toStdString(lessonId);
    request["positionMs"] = qint64(position.count());
    // An unknown duration of 0 is left out of the request instead of being sent as a value.
    if (const qint64 durationMs = m_deps.player.duration().count(); durationMs > 0)
        request["durationMs"] = durationMs;
    request["title"] = toStdString(bookmarkTitle);
    request["note"] = "";
    const BackendResult answer =
        co_await m_deps.backend.call(QString::fromLatin1("captureLessonSnapshot"), std::move(request));
    // The request has been answered, but the page is gone, so the text claims no more than that it
    // was submitted.
    if (!self)
        co_return ActionFeedback::done(QStringLiteral("截图标记已提交"), doneIcon);
    if (isTransportFailure(answer))
        co_return ActionFeedback::failed(QStringLiteral("截图标记失败，请稍后再试"));
    if (!isTrue(answer, "success"))
        co_return ActionFeedback::failed(cleanText(fieldOf(answer, "msg"), QStringLiteral("截图标记失败")));
    // A bookmark kept after the page moved to another lesson shows on that lesson's next load.
    if (m_deps.interactions.lessonId() == lessonId) {
        // Built from the values sent, so the bookmark appears without reloading;
        // addTimelineEntry() sorts it into place.
        TimelineEntry entry;
        entry.id = cleanText(fieldOf(answer, "snapshotId"));
        entry.text = bookmarkTitle;
        entry.position = position;
        entry.isSnapshot = true;
        m_deps.interactions.addTimelineEntry(entry);
    }
    co_return ActionFeedback::done(QStringLiteral("已保存截图标记 ") + timeCode(position), bookmarkIcon);
}

void LessonCapture::flash(const ActionFeedback &feedback)
{
    emit flashed(feedback);
    // Only feedback marked as an error also goes to the message bar; a mere notice stays a flash.
    if (!feedback.ok && feedback.isError)
        m_deps.messages.show(feedback.message);
}

void LessonCapture::setBusy(bool &flag, bool value)
{
    // Works on either flag by reference; both report through busyChanged().
    flag = value;
    emit busyChanged();
}
