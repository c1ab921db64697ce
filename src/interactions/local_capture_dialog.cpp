/*
 * Takes one charged capture from the button press to a stored picture: capture() runs authorize()
 * until it has succeeded once, then hands the same picture bytes to the saver until a save works.
 * authorize() reports through its text, where an empty string lets capture() go on and any other
 * becomes the status. The flags m_busy, m_authorized, m_saved and m_finished decide which buttons
 * still act. The dialog may be destroyed while a coroutine waits, so a QPointer is tested after
 * each co_await before members are touched.
 */
#include "interactions/local_capture_dialog.h"

#include "backend/backend_client.h"
#include "core/tolerant_readers.h"
#include "interactions/capture_frame.h"
#include "interactions/capture_picture_saver.h"
#include "interactions/capture_request_id.h"

#include <QPointer>
#include <algorithm>

namespace {

const QString unconfirmedText = QStringLiteral("授权结果未确认，请在此重试；相同请求不会重复扣次");
const QString notOpenText = QStringLiteral("后台尚未开放本地截图，本次不扣次数");

// A field that holds no number gives nullopt rather than 0, because authorize() reads 0 as "used
// up".
std::optional<qint64> numberOf(const Json &object, const char *key)
{
    const Json &value = fieldOf(object, key);
    return holdsNumber(value) ? std::optional<qint64>(readInt(value)) : std::nullopt;
}

} // namespace

LocalCaptureDialog::LocalCaptureDialog(Dependencies dependencies, QString lessonId, qint64 positionMs,
                                       std::optional<qint64> remaining, QObject *parent)
    : QObject(parent)
    , m_deps(dependencies)
    , m_lessonId(std::move(lessonId))
    , m_positionMs(positionMs)
    , m_requestId(newCaptureRequestId(QStringLiteral("local_"), dependencies.clock))
    , m_remainingShown(remaining)
    , m_status(QStringLiteral("在本机生成课程图片，后端授权成功扣 1 次。同一图片保存失败可在此重试，不重复扣次。关闭后不保留未保存图片。"))
{
}

QString LocalCaptureDialog::remainingText() const
{
    return m_remainingShown ? QStringLiteral("本课节剩余 %1 次").arg(*m_remainingShown) : QString();
}

QString LocalCaptureDialog::mainButtonText() const
{
    // Tested before m_authorized, which is also true once the picture is saved.
    if (m_saved)
        return QStringLiteral("已保存");
    if (m_authorized)
        return QStringLiteral("重试保存同一图片");
    return QStringLiteral("截图并保存（1 次）");
}

void LocalCaptureDialog::pressMain()
{
    QCoro::connect(capture(), this, [] {});
}

void LocalCaptureDialog::close()
{
    // m_finished is shared with keepBookmark(), so finished is emitted at most once whichever
    // button comes first.
    if (m_busy || m_finished)
        return;
    m_finished = true;
    emit finished(QString());
}

void LocalCaptureDialog::keepBookmark()
{
    // Once authorised the use is charged, so the picture can no longer be given up for a bookmark.
    if (m_busy || m_authorized || m_finished)
        return;
    m_finished = true;
    emit finished(bookmarkResult);
}

QCoro::Task<> LocalCaptureDialog::capture()
{
    // Without the m_saved test a further press would save the same picture again.
    if (m_busy || m_saved)
        co_return;
    QPointer<LocalCaptureDialog> self(this);
    setBusy(true);
    // Skipped after a failed save, so that retry contacts the saver alone.
    if (!m_authorized) {
        const QString failure = co_await authorize();
        // authorize() also returns an empty string when the dialog is gone, so this test must come
        // before empty is taken as success.
        if (!self)
            co_return;
        if (!failure.isEmpty()) {
            setStatus(failure);
            setBusy(false);
            co_return;
        }
    }
    const SavedPicture saved = co_await m_deps.saver.save(m_picture);
    if (!self)
        co_return;
    if (saved.ok()) {
        m_saved = true;
        m_savedPath = saved.path;
        setStatus(QStringLiteral("已保存到本机图片目录／相册，仅扣 1 次。图片不上传云端。"));
    } else {
        setStatus(QStringLiteral("图片已获得授权，但保存失败。请在此重试保存同一图片，不再扣次。"));
    }
    setBusy(false);
}

QCoro::Task<QString> LocalCaptureDialog::authorize()
{
    QPointer<LocalCaptureDialog> self(this);
    Json quotaRequest = Json::object();
    quotaRequest["lessonId"] = toStdString(m_lessonId);
    const BackendResult quota =
        co_await m_deps.backend.call(QString::fromLatin1("getLessonCaptureQuota"), std::move(quotaRequest));
    if (!self)
        co_return QString();
    const std::optional<qint64> remaining = numberOf(quota, "remaining");
    // The count is shown even when the answer is refused just below.
    if (remaining) {
        m_remainingShown = remaining;
        emit changed();
    }
    // A failed read says why (the service, the network); only an answer says "not open".
    if (!isTrue(quota, "success"))
        co_return cleanText(fieldOf(quota, "msg"), notOpenText);
    if (!isTrue(quota, "enabled") || cleanText(fieldOf(quota, "captureMode")) != QLatin1String("local"))
        co_return notOpenText;
    // A picture kept from an earlier attempt skips the count test as well as the grab. With 1 use
    // left and the answer to a committed charge lost, the quota now reads 0, yet the retry must
    // still go out.
    if (m_picture.isEmpty()) {
        if (remaining && *remaining <= 0)
            co_return QStringLiteral("本课节截图次数已用完");
        const GrabbedPicture grabbed = co_await grabCapturePicture(m_deps.player, m_deps.clock);
        if (!self)
            co_return QString();
        if (!grabbed.ok())
            co_return grabbed.failure;
        m_picture = grabbed.png;
    }

    Json request = Json::object();
    request["lessonId"] = toStdString(m_lessonId);
    request["positionMs"] = m_positionMs;
    request["captureRequestId"] = toStdString(m_requestId);
    request["localCapture"] = true;
    const BackendResult answer =
        co_await m_deps.backend.call(QString::fromLatin1("createLessonCapture"), std::move(request));
    if (!self)
        co_return QString();
    // Every failure, the service's and the network's included, says why; the retry sends
    // the same identifier, so a charge committed before an answer was lost is not repeated.
    if (!isTrue(answer, "success") || !isTrue(answer, "localAuthorized"))
        co_return cleanText(fieldOf(answer, "msg"), unconfirmedText);
    m_authorized = true;
    // The service's own count wins; without one the shown count drops by one and stops at zero, so
    // 3 becomes 2 and 0 stays 0.
    if (const std::optional<qint64> left = numberOf(answer, "remaining"))
        m_remainingShown = left;
    else if (m_remainingShown)
        m_remainingShown = std::max<qint64>(0, *m_remainingShown - 1);
    emit changed();
    co_return QString();
}

void LocalCaptureDialog::setStatus(const QString &status)
{
    m_status = status;
    emit changed();
}

void LocalCaptureDialog::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}
