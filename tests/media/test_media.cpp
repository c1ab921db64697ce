/*
 * Builds the media files by running the ffmpeg program, spoils some of them on purpose and serves
 * the folder. make() runs these steps in order and stops at the first failure, whose text it
 * returns. The address methods use the server that make() creates, so they may be called only
 * after it has succeeded.
 */
#include "media/test_media.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

namespace {

QString runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    // "-y" overwrites without asking, as a question would leave the process waiting; "-v error"
    // limits stderr to the text worth returning.
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
    // waitForFinished() is also false when ffmpeg is not installed; stderr is then empty and only
    // the prefix is returned.
    if (!ffmpeg.waitForFinished(60'000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(ffmpeg.readAllStandardError());
    return {};
}

} // namespace

QString TestMedia::make()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    // A keyframe every 2 s, so that HLS segments are 2 s long.
    QString failure = runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=8",
                                 "-f", "lavfi", "-i", "sine=frequency=440:duration=8",
                                 "-c:v", "libx264", "-preset", "ultrafast", "-g", "50", "-pix_fmt", "yuv420p",
                                 "-c:a", "aac", "-shortest", "-movflags", "+faststart", path("clip.mp4")});
    if (!failure.isEmpty())
        return failure;
    for (const QString &folder : {QStringLiteral("hls"), QStringLiteral("broken")}) {
        QDir(m_dir.path()).mkdir(folder);
        // Copied streams can be cut only at keyframes. One every 50 frames at 25 per second allows
        // 2 s pieces, so 8 s become seg0 to seg3.
        failure = runFfmpeg({"-i", path("clip.mp4"), "-c", "copy", "-f", "hls", "-hls_time", "2",
                             "-hls_playlist_type", "vod", "-hls_segment_filename", path(folder + "/seg%d.ts"),
                             path(folder + "/index.m3u8")});
        if (!failure.isEmpty())
            return failure;
    }
    // Like an address that expires while playing: the last two segments cannot be read.
    QFile::remove(path("broken/seg2.ts"));
    // The playlist was written before and still lists both segments, so a player expects 8 s but
    // finds only the first 4.
    QFile::remove(path("broken/seg3.ts"));

    QFile corrupt(path("corrupt.mp4"));
    if (!corrupt.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write corrupt.mp4");
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same noise on each run; 65536 bytes are filled as 16384 whole
    // 32-bit values, so no byte stays uninitialized.
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    corrupt.write(noise);
    corrupt.close();

    m_server = std::make_unique<MediaFileServer>(m_dir.path(), MediaFileServer::trustedTls());
    if (!m_server->start())
        return QStringLiteral("the media server could not listen");
    return {};
}

QUrl TestMedia::served(const QString &relativePath) const { return m_server->url(relativePath); }
QUrl TestMedia::mp4() const { return served(QStringLiteral("clip.mp4")); }
QUrl TestMedia::hls() const { return served(QStringLiteral("hls/index.m3u8")); }
QUrl TestMedia::hlsMissingSecondHalf() const { return served(QStringLiteral("broken/index.m3u8")); }
QUrl TestMedia::corrupt() const { return served(QStringLiteral("corrupt.mp4")); }
QUrl TestMedia::missing() const { return served(QStringLiteral("absent/clip.mp4")); }
