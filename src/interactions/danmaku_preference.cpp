#include "interactions/danmaku_preference.h"

#include "host/device_channel.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <unistd.h>

namespace {

const QByteArray hiddenContent = QByteArrayLiteral("off");

void writeValue(const QString &path, bool visible)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(visible ? QByteArrayLiteral("on") : hiddenContent);
    if (file.flush())
        ::fsync(file.handle()); // the value must survive a crash right after the toggle
    file.commit();
}

} // namespace

DanmakuPreference::DanmakuPreference(DeviceChannel &device, QObject *parent)
    : QObject(parent), m_device(device)
{
}

QCoro::Task<bool> DanmakuPreference::load()
{
    const LearningFolder folder = co_await m_device.learningFolder();
    if (!folder.isAvailable())
        co_return true;
    QFile file(QDir(folder.path).filePath(QString::fromLatin1(fileName)));
    if (!file.open(QIODevice::ReadOnly))
        co_return true;
    co_return file.readAll() != hiddenContent;
}

void DanmakuPreference::save(bool visible)
{
    m_pending = visible;
    if (!m_writing)
        QCoro::connect(writePending(), this, [] {});
}

QCoro::Task<> DanmakuPreference::writePending()
{
    QPointer<DanmakuPreference> self(this);
    m_writing = true;
    // A value asked for while an earlier one is being written waits for it; only the newest
    // waiting value is written, so the file always ends with the last toggle.
    while (const std::optional<bool> value = std::exchange(m_pending, std::nullopt)) {
        const LearningFolder folder = co_await m_device.learningFolder();
        if (!self)
            co_return;
        if (folder.isAvailable())
            writeValue(QDir(folder.path).filePath(QString::fromLatin1(fileName)), *value);
    }
    m_writing = false;
    emit settled();
}
