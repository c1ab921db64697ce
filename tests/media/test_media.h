#pragma once

#include "support/media_file_server.h"

#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

// Tiny media made with ffmpeg in a temporary folder: an 8 s 320x180 test picture with a
// tone as MP4 (index first) and as HLS with 2 s segments, an HLS copy whose second half is
// missing, a file of random bytes named .mp4 and a path that does not exist. The engine opens
// only network addresses, so the folder is served over HTTPS on loopback with the test PKI's
// certificate (trusted through TestPki::caFile()).
class TestMedia
{
public:
    // Empty when everything was made and is served, else what went wrong.
    QString make();

    // The folder the addresses below are served from.
    QString folder() const { return m_dir.path(); }

    QUrl mp4() const;
    QUrl hls() const;
    QUrl hlsMissingSecondHalf() const;
    QUrl corrupt() const;
    QUrl missing() const;
    // The address of any file below folder().
    QUrl served(const QString &relativePath) const;

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    std::unique_ptr<MediaFileServer> m_server;
};
