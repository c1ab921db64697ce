#pragma once

#include "server/http/http_response.h"
#include "server/media/media_file_type.h"

namespace server {

class HttpRoutes;
class MediaFaults;
class MediaLibrary;
class MediaLinkSigner;
struct HttpRequest;

// A media face of the server: GET /<route>/<expiresAtSec>/<signature>/<folder>/<file>
// (the route is the signer's) serves a file of a lesson's media folder behind a signed,
// expiring link, with single byte ranges (206, 416) for seeking, the content type of its
// kind, and the test faults switched on for its lesson. Each face opens only its own
// files: the lesson media route the video and its subtitles, the cover route the cover
// picture alone (its links are handed out with course lists, to anyone who may see the
// lesson in a list, so they must never play it). Any other file answers 404. The file goes
// out in chunks as the player reads it, never whole in memory. One log line per request
// names the route, the lesson folder, the file and the status, never the expiry or the
// signature.
class MediaFront
{
public:
    enum class Opens {
        LessonMedia, // MP4, HLS playlists and segments, subtitles
        Cover,       // the lesson's cover picture
    };

    MediaFront(const MediaLinkSigner &signer, const MediaLibrary &library,
               const MediaFaults &faults, Opens opens);

    void addRoutes(HttpRoutes &routes);

private:
    // Answers the request and gives its status, or 0 for a stall held open.
    int serve(const QStringList &segments, const HttpRequest &request, HttpExchange &exchange);
    // The kind of file when this face opens it; nullopt for a file it does not open.
    std::optional<MediaFileType> openedType(const QString &file) const;

    const MediaLinkSigner &m_signer;
    const MediaLibrary &m_library;
    const MediaFaults &m_faults;
    const Opens m_opens;
};

} // namespace server
