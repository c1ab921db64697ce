#pragma once

namespace server {

class Database;
class HttpRoutes;
class MediaLinkSigner;

// The material face of the server: GET /materials/<expiresAtSec>/<signature>/<materialId>/
// <file> serves the material's handout behind a short-lived signed link, with its content
// type and a Content-Disposition naming the file. A missing, wrong or expired signature
// answers 403; any file name but the material's own handout 404. One log line per request
// names the material, the file and the status, never the expiry or the signature.
class MaterialFront
{
public:
    MaterialFront(const MediaLinkSigner &signer, Database &database);

    void addRoutes(HttpRoutes &routes);

private:
    const MediaLinkSigner &m_signer;
    Database &m_database;
};

} // namespace server
