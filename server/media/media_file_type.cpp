/*
 * Finds a file's format and content type by comparing the end of its name with a fixed table,
 * ignoring letter case, so "A.MP4" is video/mp4.
 */
#include "server/media/media_file_type.h"

namespace server {

std::optional<MediaFileType> MediaFileType::of(const QString &fileName)
{
    struct Entry
    {
        const char *suffix;
        MediaFormat format;
        const char *contentType;
    };
    // No suffix is the ending of another, so the order of the rows does not change the result.
    static const Entry types[] = {
        {".mp4", MediaFormat::Mp4, "video/mp4"},
        {".m3u8", MediaFormat::Hls, "application/vnd.apple.mpegurl"},
        {".ts", MediaFormat::Hls, "video/mp2t"},
        {".vtt", MediaFormat::Subtitle, "text/vtt; charset=utf-8"},
        {".srt", MediaFormat::Subtitle, "application/x-subrip; charset=utf-8"},
        {".ass", MediaFormat::Subtitle, "text/x-ssa; charset=utf-8"},
        {".jpg", MediaFormat::Cover, "image/jpeg"},
    };
    for (const Entry &type : types) {
        if (fileName.endsWith(QLatin1String(type.suffix), Qt::CaseInsensitive))
            return MediaFileType{type.format, QByteArray(type.contentType)};
    }
    return std::nullopt;
}

} // namespace server
