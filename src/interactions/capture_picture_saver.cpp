/*
 * Writes a capture's PNG bytes to a new file, named by the clock, and answers with its path or a
 * text for the user. save() asks the device host for the pictures folder, then leaves the disk
 * work to writePicture on a worker thread.
 */
#include "interactions/capture_picture_saver.h"

#include "core/clock.h"
#include "core/new_file.h"
#include "host/device_channel.h"
#include "interactions/interactions_logging.h"

#include <QCoroFuture>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString saveFailedText = QStringLiteral("图片保存失败");
// Names tried after the first one is taken, one microsecond apart.
constexpr int nameAttempts = 1000;

QString pictureName(qint64 microseconds)
{
    return QStringLiteral("课程截图-%1.png").arg(microseconds);
}

// Runs off the GUI thread.
SavedPicture writePicture(const QString &folder, qint64 microseconds, const QByteArray &png)
{
    // Each attempt adds its number to the time stamp, so a taken name leads to a different one
    // instead of an overwrite.
    const NewFile file = writeNewFile(
        folder, [&](int attempt) { return pictureName(microseconds + attempt); }, nameAttempts, png);
    if (!file.ok()) {
        // The cause goes to the log only; the user gets the general text.
        qCWarning(lcCapture) << "picture not saved:" << file.failure;
        return {{}, saveFailedText};
    }
    return {file.path, {}};
}

} // namespace

CapturePictureSaver::CapturePictureSaver(DeviceChannel &device, const Clock &clock)
    : m_device(device), m_clock(clock)
{
}

QCoro::Task<SavedPicture> CapturePictureSaver::save(QByteArray png)
{
    // Read before the wait, so the name carries the time of the request and not that of the host's
    // answer.
    const qint64 microseconds = m_clock.nowUs();
    const QString pictures = co_await m_device.picturesFolder();
    if (pictures.isEmpty())
        co_return SavedPicture{{}, noPicturesFolderText};
    const QString folder = QDir(pictures).filePath(QStringLiteral("VELTRANO"));
    co_return co_await QtConcurrent::run(writePicture, folder, microseconds, png);
}
