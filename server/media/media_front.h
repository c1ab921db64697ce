#pragma once

#include "server/http/http_response.h"

namespace server {

class HttpRoutes;
class MediaFaults;
class MediaLibrary;
class MediaLinkSigner;
struct HttpRequest;

// The media face of the server: GET /media/<expiresAtSec>/<signature>/<folder>/<file>
// serves a lesson's media file behind a signed, expiring link, with single byte ranges
// (206, 416) for seeking, the content type of its kind, and the test faults switched on
// for its lesson. The file goes out in chunks as the player reads it, never whole in
// memory. One log line per request names the lesson folder, the file and the status,
// never the expiry or the signature.
class MediaFront
{
public:
    MediaFront(const MediaLinkSigner &signer, const MediaLibrary &library,
               const MediaFaults &faults);

    void addRoutes(HttpRoutes &routes);

private:
    // Answers the request and gives its status, or 0 for a stall held open.
    int serve(const QStringList &segments, const HttpRequest &request, HttpExchange &exchange);

    const MediaLinkSigner &m_signer;
    const MediaLibrary &m_library;
    const MediaFaults &m_faults;
};

} // namespace server
