/*
 * Serves material handouts over HTTP: the route handler splits the path, the signature is checked,
 * the material is looked up, the file is made from its entry, and a log line follows the response.
 * Entitlement was decided when authMaterial signed the link, so it is not asked again here. The
 * signature comes before the lookup, so a refused link costs no query.
 */
#include "server/materials/material_front.h"

#include "server/http/http_routes.h"
#include "server/http/request_log_line.h"
#include "server/materials/material_entry.h"
#include "server/materials/material_handout.h"
#include "server/media/media_link_signer.h"
#include "server/storage/database.h"

#include <QDateTime>

namespace server {

namespace {

void logMaterialRequest(const QString &materialId, const QString &file, int status)
{
    writeLogLine(QStringLiteral("%1 material id=%2 file=%3 status=%4")
                     .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                          safeLogField(materialId), safeLogField(file))
                     .arg(status));
}

// The answer for /materials/<expiresAtSec>/<signature>/<materialId>/<file>; any other
// shape lacks the expiry or the signature and is refused like a forged link.
HttpResponse handoutAnswer(const MediaLinkSigner &signer, Database &database,
                           const QStringList &segments)
{
    // The size test comes first because at() must not run past the end. Segment 0 is "materials",
    // 1 the expiry, 2 the signature, 3 the material id and 4 the file. The file name is not passed
    // to allows(), which is why it is compared separately below.
    if (segments.size() != 5 || !signer.allows(segments.at(3), segments.at(1), segments.at(2)))
        return HttpResponse::text(403, "link expired or not signed\n");
    std::optional<MaterialEntry> material;
    // A database failure becomes an answer here, so the handler still responds and logs the
    // request.
    try {
        material = MaterialEntry::find(database, segments.at(3));
    } catch (const DatabaseError &) {
        return HttpResponse::text(500, "material unavailable\n");
    }
    if (!material || MaterialHandout::fileNameOf(*material) != segments.at(4))
        return HttpResponse::text(404, "no such material\n");
    const MaterialHandout handout = MaterialHandout::of(*material);
    return {200,
            {{"Content-Type", handout.contentType},
             {"Content-Disposition", handout.contentDisposition},
             {"Cache-Control", "private, no-store"}},
            handout.bytes};
}

} // namespace

MaterialFront::MaterialFront(const MediaLinkSigner &signer, Database &database)
    : m_signer(signer), m_database(database)
{
}

void MaterialFront::addRoutes(HttpRoutes &routes)
{
    // The handler captures this, so the front has to outlive the use of the routes.
    routes.add("GET", QStringLiteral("materials"),
               [this](const HttpRequest &request, HttpExchange &exchange) {
                   const QStringList segments = request.segments();
                   const HttpResponse answer = handoutAnswer(m_signer, m_database, segments);
                   exchange.respond(answer);
                   // value() gives an empty string for an absent segment, so paths that are too
                   // short can be logged as well.
                   logMaterialRequest(segments.value(3), segments.value(4), answer.status);
               });
}

} // namespace server
