#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

class Clock;
class DeviceChannel;

// Where a saved picture went, or why it was not saved.
struct SavedPicture
{
    QString path;
    QString failure;
    bool ok() const { return failure.isEmpty(); }
};

// Saves capture pictures as "课程截图-<microseconds>.png" in the VELTRANO folder of the
// user's pictures folder (named by the device host). Every file is created exclusively, so
// two saves never overwrite each other or anything already there, and it is on the disk
// before the save completes. The file work runs off the GUI thread.
class CapturePictureSaver
{
public:
    static inline const QString noPicturesFolderText = QStringLiteral("找不到当前用户图片目录");

    CapturePictureSaver(DeviceChannel &device, const Clock &clock);

    QCoro::Task<SavedPicture> save(QByteArray png);

private:
    DeviceChannel &m_device;
    const Clock &m_clock;
};
