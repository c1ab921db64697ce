/*
 * Drives one cloud capture from reading the quota to opening the picture. The state lies in
 * m_quota, m_jobId, m_imageUrl, m_failed and m_loading; mainAction() derives the main button's
 * meaning from it, and pressMain() starts the matching coroutine. readQuota() and generate()
 * obtain a job id and hand over to poll(), which ends with a picture, a failure or a request to
 * refresh later. Coroutines that wait on the backend hold a QPointer and check it after each wait,
 * before touching a member again.
 */
#include "interactions/cloud_capture_dialog.h"

#include "backend/backend_client.h"
#include "core/address_check.h"
#include "core/clock.h"
#include "core/tolerant_readers.h"
#include "host/device_channel.h"
#include "interactions/capture_request_id.h"

#include <QPointer>

namespace {

const QString cloudRequestPrefix = QStringLiteral("c");

QString messageOr(const Json &answer, const QString &fallback)
{
    return cleanText(fieldOf(answer, "msg"), fallback);
}

} // namespace

// The request id is made here and not in generate(), so pressing the button again after a failed
// submission sends the same id and cannot be charged twice.
CloudCaptureDialog::CloudCaptureDialog(Dependencies dependencies, QString lessonId, qint64 positionMs,
                                       QString pendingJobId, QObject *parent)
    : QObject(parent)
    , m_deps(dependencies)
    , m_lessonId(std::move(lessonId))
    , m_positionMs(positionMs)
    , m_pendingJobId(std::move(pendingJobId))
    , m_requestId(newCaptureRequestId(cloudRequestPrefix, dependencies.clock))
{
}

QString CloudCaptureDialog::title() const
{
    const QString title = QStringLiteral("安全截图");
    const Json &remaining = fieldOf(m_quota, "remaining");
    // Before the quota is read, or when the read failed without a count, the title stays without
    // numbers.
    if (!holdsNumber(remaining))
        return title;
    return title + QStringLiteral(" · 剩余 %1/%2 次").arg(readInt(remaining)).arg(readInt(fieldOf(m_quota, "limit")));
}

QUrl CloudCaptureDialog::previewUrl() const
{
    const QUrl url(m_imageUrl, QUrl::StrictMode);
    return isAllowedAddress(url, AllowedSchemes::HttpsOnly) ? url : QUrl();
}

// The order of the tests decides. A picture wins over everything; a failed job is tested before
// the job id, because m_jobId is still set after a failure and would otherwise give Refresh. A
// dialog opened for a running job never offers Regenerate, only Refresh.
CloudCaptureDialog::MainAction CloudCaptureDialog::mainAction() const
{
    if (!m_imageUrl.isEmpty())
        return MainAction::OpenPicture;
    if (m_failed && m_pendingJobId.isEmpty())
        return MainAction::Regenerate;
    if (!m_jobId.isEmpty())
        return MainAction::Refresh;
    return MainAction::Generate;
}

QString CloudCaptureDialog::mainButtonText() const
{
    switch (mainAction()) {
    case MainAction::OpenPicture:
        return QStringLiteral("打开图片保存");
    case MainAction::Regenerate:
        return QStringLiteral("重新生成（失败次数已返还）");
    case MainAction::Refresh:
        return QStringLiteral("刷新结果");
    case MainAction::Generate:
        break;
    }
    return QStringLiteral("生成水印截图（1 次）");
}

bool CloudCaptureDialog::mayGenerate() const
{
    return isTrue(m_quota, "enabled") && readInt(fieldOf(m_quota, "remaining")) > 0;
}

bool CloudCaptureDialog::mainEnabled() const
{
    if (m_loading)
        return false;
    const MainAction action = mainAction();
    // Opening and refreshing spend no unit, so they stay enabled with an empty quota; the two
    // generating actions need mayGenerate().
    return action == MainAction::OpenPicture || action == MainAction::Refresh || mayGenerate();
}

bool CloudCaptureDialog::retryQuotaShown() const
{
    return !isTrue(m_quota, "success") && m_jobId.isEmpty();
}

void CloudCaptureDialog::open()
{
    QCoro::connect(readQuota(), this, [] {});
}

void CloudCaptureDialog::pressMain()
{
    if (!mainEnabled())
        return;
    switch (mainAction()) {
    case MainAction::OpenPicture:
        QCoro::connect(openPicture(), this, [] {});
        break;
    case MainAction::Regenerate:
        QCoro::connect(regenerate(), this, [] {});
        break;
    case MainAction::Refresh:
        QCoro::connect(poll(), this, [] {});
        break;
    case MainAction::Generate:
        QCoro::connect(generate(), this, [] {});
        break;
    }
}

void CloudCaptureDialog::retryQuota()
{
    if (!m_loading && retryQuotaShown())
        QCoro::connect(readQuota(), this, [] {});
}

// Works during loading too, unlike keepBookmark().
void CloudCaptureDialog::close()
{
    finish(closedResult);
}

void CloudCaptureDialog::keepBookmark()
{
    if (!m_loading && bookmarkShown())
        finish(bookmarkResult);
}

void CloudCaptureDialog::finish(const QString &result)
{
    // The first result wins; later calls emit nothing.
    if (m_finished)
        return;
    m_finished = true;
    emit finished(result);
}

QCoro::Task<> CloudCaptureDialog::readQuota()
{
    QPointer<CloudCaptureDialog> self(this);
    setLoading(true, m_status);
    Json request = Json::object();
    request["lessonId"] = toStdString(m_lessonId);
    const BackendResult answer =
        co_await m_deps.backend.call(QString::fromLatin1("getLessonCaptureQuota"), std::move(request));
    if (!self)
        co_return;
    m_quota = answer;
    // The job the dialog was opened with takes precedence over the one the quota answer names.
    // This happens even when the quota read failed, so a known job is still polled.
    m_jobId = !m_pendingJobId.isEmpty() ? m_pendingJobId : cleanText(fieldOf(answer, "pendingJobId"));
    QString status;
    if (isTrue(answer, "success"))
        status = isTrue(answer, "enabled") ? QStringLiteral("生成图片扣 1 次，生成失败返还；保存已有图片和收藏时间点不扣次数。")
                                           : QStringLiteral("图片截图暂未开放，可以先收藏时间点。");
    else
        status = messageOr(answer, QStringLiteral("额度读取失败"));
    setLoading(false, status);
    // poll() sets loading again and replaces the quota text with the job's progress.
    if (!m_jobId.isEmpty())
        co_await poll();
}

QCoro::Task<> CloudCaptureDialog::generate()
{
    if (m_loading)
        co_return;
    QPointer<CloudCaptureDialog> self(this);
    setLoading(true, QStringLiteral("正在生成带水印图片…"));
    Json request = Json::object();
    request["lessonId"] = toStdString(m_lessonId);
    request["positionMs"] = m_positionMs;
    request["captureRequestId"] = toStdString(m_requestId);
    const BackendResult answer =
        co_await m_deps.backend.call(QString::fromLatin1("createLessonCapture"), std::move(request));
    if (!self)
        co_return;
    m_jobId = cleanText(fieldOf(answer, "jobId"));
    // No job id means the submission did not succeed. m_requestId is left unchanged, so the next
    // attempt repeats the same request.
    if (m_jobId.isEmpty()) {
        setLoading(false, messageOr(answer, QStringLiteral("提交失败，请重试")));
        co_return;
    }
    co_await poll();
}

QCoro::Task<> CloudCaptureDialog::poll()
{
    QPointer<CloudCaptureDialog> self(this);
    setLoading(true, QStringLiteral("截图处理中，可关闭窗口，稍后在画面收藏中查看。"));
    // Twelve rounds have eleven pauses of two seconds between them, so polling gives up after
    // about 22 seconds plus the time of the calls.
    for (int round = 1; round <= pollRounds; ++round) {
        const BackendResult answer = co_await m_deps.backend.call(QString::fromLatin1("getLessonCapture"), jobRequest());
        if (!self)
            co_return;
        // Only the count is replaced; "enabled" and "limit" from the quota answer stay, and
        // mayGenerate() and title() still need them.
        if (const Json &remaining = fieldOf(answer, "remaining"); !remaining.is_null())
            m_quota["remaining"] = remaining;
        const QString imageUrl = isTextual(fieldOf(answer, "imageUrl")) ? cleanText(fieldOf(answer, "imageUrl")) : QString();
        if (isTrue(answer, "success") && !imageUrl.isEmpty()) {
            m_imageUrl = imageUrl;
            setLoading(false, QStringLiteral("水印截图已生成，保存图片不再扣次数。"));
            co_return;
        }
        // A pending job in the state "uncertain" is not polled further: it falls through to the
        // message below and can be refreshed by hand.
        if (isTrue(answer, "pending") && cleanText(fieldOf(answer, "state")) != QLatin1String("uncertain")) {
            emit changed(); // the remaining count may have moved
            // Leaves without a last pause that no call would follow.
            if (round == pollRounds)
                break;
            co_await m_deps.clock.sleep(pollInterval, this);
            if (!self)
                co_return;
            continue;
        }
        // Only the state "failed" opens the way to Regenerate. After other errors the job id
        // remains and the button offers Refresh, so a passing read error does not lead to a second
        // charge.
        m_failed = cleanText(fieldOf(answer, "state")) == QLatin1String("failed");
        setLoading(false, messageOr(answer, QStringLiteral("截图暂时无法读取，请稍后刷新")));
        co_return;
    }
    setLoading(false, QStringLiteral("仍在生成中，稍后刷新即可，不会重复扣次。"));
}

QCoro::Task<> CloudCaptureDialog::regenerate()
{
    if (m_loading || !m_failed)
        co_return;
    // Clearing the failure and the old job first makes the button fall back to Generate if the new
    // submission fails. The new id is needed because the backend charges an identifier once and
    // would take the old one for the same picture.
    m_failed = false;
    m_jobId.clear();
    m_requestId = newCaptureRequestId(cloudRequestPrefix, m_deps.clock);
    co_await generate();
}

QCoro::Task<> CloudCaptureDialog::openPicture()
{
    if (m_loading)
        co_return;
    QPointer<CloudCaptureDialog> self(this);
    setLoading(true, m_status);
    const BackendResult answer = co_await m_deps.backend.call(QString::fromLatin1("getLessonCapture"), jobRequest());
    if (!self)
        co_return;
    const QString fresh = isTextual(fieldOf(answer, "imageUrl")) ? cleanText(fieldOf(answer, "imageUrl")) : QString();
    if (!isTrue(answer, "success") || fresh.isEmpty()) {
        // m_imageUrl keeps the earlier address, so the button still offers to open the picture.
        setLoading(false, messageOr(answer, QStringLiteral("图片链接刷新失败，请重试")));
        co_return;
    }
    // Only a signed https address reaches the browser; anything else counts as not opened.
    bool opened = false;
    if (isAllowedAddress(QUrl(fresh, QUrl::StrictMode), AllowedSchemes::HttpsOnly)) {
        opened = co_await m_deps.device.openUrl(fresh);
        if (!self)
            co_return;
    }
    // Stored even when the browser did not open, so the preview uses the newest address.
    m_imageUrl = fresh;
    setLoading(false, opened ? QStringLiteral("已打开图片，可在系统浏览器中保存；未重复扣次。")
                             : QStringLiteral("图片打开失败，请重试"));
}

Json CloudCaptureDialog::jobRequest() const
{
    Json request = Json::object();
    request["jobId"] = toStdString(m_jobId);
    return request;
}

// Sets both values before the single signal, so views never see a new loading state with the old
// status. Members changed just before a call are announced by it as well.
void CloudCaptureDialog::setLoading(bool loading, const QString &status)
{
    m_loading = loading;
    m_status = status;
    emit changed();
}
