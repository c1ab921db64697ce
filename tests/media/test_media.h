#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// Tiny media made with ffmpeg in a temporary folder: an 8 s 320x180 test picture with a
// tone as MP4 (index first) and as HLS with 2 s segments, an HLS copy whose second half is
// missing, a file of random bytes named .mp4 and a path that does not exist.
class TestMedia
{
public:
    // Empty when everything was made, else what went wrong.
    QString make();

    QUrl mp4() const;
    QUrl hls() const;
    QUrl hlsMissingSecondHalf() const;
    QUrl corrupt() const;
    QUrl missing() const;

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};
