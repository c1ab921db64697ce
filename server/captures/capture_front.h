#pragma once

namespace server {

class Database;
class HttpRoutes;
class MediaLinkSigner;

// The capture face of the server: GET /captures/<expiresAtSec>/<signature>/<jobId>/
// capture.png serves a rendered cloud capture behind a short-lived signed link, which
// getLessonCapture hands only to the job's student. A missing, wrong or expired signature
// answers 403; a job that is not rendered, deleted or unknown, or any other file name, 404.
// One log line per request names the job and the status, never the expiry or the signature.
class CaptureFront
{
public:
    CaptureFront(const MediaLinkSigner &signer, Database &database);

    void addRoutes(HttpRoutes &routes);

private:
    const MediaLinkSigner &m_signer;
    Database &m_database;
};

} // namespace server
