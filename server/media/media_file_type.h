#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace server {

// The kinds of lesson media, as test faults address them.
enum class MediaFormat { Mp4, Hls, Subtitle, Cover };

// What a served media file is, told by its name's extension. Only these extensions are
// served: progressive MP4, HLS playlists and segments, WebVTT, SRT and ASS subtitles, and
// the lesson's JPEG cover.
struct MediaFileType
{
    MediaFormat format;
    QByteArray contentType;

    // nullopt for a name whose extension is not served.
    static std::optional<MediaFileType> of(const QString &fileName);
};

} // namespace server
