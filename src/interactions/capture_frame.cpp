/*
 * Takes a still picture from the player and turns it into PNG bytes, or into a message that
 * nothing was charged. grabCapturePicture checks the player, works out the size, waits for the
 * frame under a time limit and checks its length before encodePicture runs on a worker thread.
 * That order matters, as the encoder trusts the byte count it is given.
 */
#include "interactions/capture_frame.h"

#include "core/time_limit.h"
#include "interactions/capture_player.h"
#include "interactions/interactions_logging.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

constexpr int maxCaptureWidth = 1920;
constexpr int maxCaptureHeight = 2160;
constexpr unsigned char blackLevel = 12;

QString notChargedText(const char *what)
{
    return QString::fromUtf8(what) + QStringLiteral("，本次不扣次数");
}

// Runs off the GUI thread: the black test and the PNG encoding of checked bytes.
GrabbedPicture encodePicture(const QByteArray &rgba, QSize size)
{
    if (isBlackFrame(rgba))
        return {{}, QStringLiteral("当前画面全黑，请播放至有内容的位置再试；本次不扣次数")};
    // QImage wraps these bytes without copying them, so rgba must outlive image, and it must hold
    // width * height * 4 bytes or the encoder would read past its end.
    const QImage image(reinterpret_cast<const uchar *>(rgba.constData()), size.width(), size.height(),
                       size.width() * 4, QImage::Format_RGBA8888);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        return {{}, notChargedText("图片编码失败")};
    return {png, {}};
}

} // namespace

QSize captureSize(QSize video)
{
    if (video.width() <= 0 || video.height() <= 0)
        return {};
    // 3840 x 2160 gives width 1920 and height (2 * 1920 * 2160 + 3840) / 7680 = 1080. A very tall
    // video loses its aspect ratio to the height limit: 1000 x 3000 becomes 1000 x 2160.
    const qint64 width = std::clamp(video.width(), 1, maxCaptureWidth);
    // width * height / videoWidth rounded half away from zero, in integers (all positive).
    const qint64 height = (2 * width * video.height() + video.width()) / (2 * qint64(video.width()));
    return {int(width), int(std::clamp<qint64>(height, 1, maxCaptureHeight))};
}

bool isBlackFrame(const QByteArray &rgba)
{
    const auto *pixel = reinterpret_cast<const unsigned char *>(rgba.constData());
    // Bytes after the last whole pixel are ignored, and empty input counts as black. Alpha is not
    // looked at.
    const auto *end = pixel + (rgba.size() / 4) * 4;
    for (; pixel != end; pixel += 4) {
        if (pixel[0] > blackLevel || pixel[1] > blackLevel || pixel[2] > blackLevel)
            return false;
    }
    return true;
}

QCoro::Task<GrabbedPicture> grabCapturePicture(CapturePlayer &player, Clock &clock)
{
    if (!player.isInitialized())
        co_return GrabbedPicture{{}, notChargedText("视频未就绪")};
    const QSize size = captureSize(player.videoSize());
    if (!size.isValid())
        co_return GrabbedPicture{{}, notChargedText("视频尺寸无效")};

    QByteArray rgba;
    try {
        rgba = co_await withTimeLimit(player.grabFrame(size.width(), size.height()), clock, frameGrabLimit,
                                      QStringLiteral("frame grab"));
    } catch (const TimeLimitExceeded &) {
        qCWarning(lcCapture) << "frame grab gave no picture within" << frameGrabLimit.count() << "s";
        co_return GrabbedPicture{{}, notChargedText("截取画面超时，请稍后再试")};
    }
    // Catches an empty answer as well as a short or long one; 1920 x 1080 needs 8294400 bytes. The
    // product is widened to qsizetype before multiplying.
    if (rgba.size() != qsizetype(size.width()) * size.height() * 4) {
        qCWarning(lcCapture) << "frame grab gave" << rgba.size() << "bytes for" << size;
        co_return GrabbedPicture{{}, notChargedText("播放器未能取到画面")};
    }
    co_return co_await QtConcurrent::run(encodePicture, rgba, size);
}
