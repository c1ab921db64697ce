/*
 * Serves rendered pictures over HTTP to whoever holds a signed link. The link is checked before
 * the database is touched, and the picture is then read by job id alone, without an account. Each
 * handled request is answered first and logged afterwards.
 */
#include "server/captures/capture_front.h"

#include "server/captures/capture_jobs.h"
#include "server/http/http_routes.h"
#include "server/http/request_log_line.h"
#include "server/media/media_link_signer.h"
#include "server/storage/database.h"

#include <QDateTime>

namespace server {

namespace {

void logCaptureRequest(const QString &jobId, int status)
{
    writeLogLine(QStringLiteral("%1 capture job=%2 status=%3")
                     .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                          safeLogField(jobId))
                     .arg(status));
}

// The answer for /captures/<expiresAtSec>/<signature>/<jobId>/<file>; any other shape
// lacks the expiry or the signature and is refused like a forged link.
HttpResponse pictureAnswer(const MediaLinkSigner &signer, Database &database,
                           const QStringList &segments)
{
    // The size is checked first because at() needs the index to exist. The five segments include
    // the leading "captures", so the job id is number 3.
    if (segments.size() != 5 || !signer.allows(segments.at(3), segments.at(1), segments.at(2)))
        return HttpResponse::text(403, "link expired or not signed\n");
    std::optional<QByteArray> png;
    try {
        // Another file name leaves png empty and ends in the 404 below, without a query.
        if (segments.at(4) == QStringLiteral("capture.png"))
            png = CaptureJobs(database).image(segments.at(3));
    } catch (const DatabaseError &) {
        return HttpResponse::text(500, "capture unavailable\n");
    }
    if (!png)
        return HttpResponse::text(404, "no such capture\n");
    return {200, {{"Content-Type", "image/png"}, {"Cache-Control", "private, no-store"}}, *png};
}

} // namespace

CaptureFront::CaptureFront(const MediaLinkSigner &signer, Database &database)
    : m_signer(signer), m_database(database)
{
}

void CaptureFront::addRoutes(HttpRoutes &routes)
{
    // The handler captures this, so the CaptureFront must outlive the routes.
    routes.add("GET", QStringLiteral("captures"),
               [this](const HttpRequest &request, HttpExchange &exchange) {
                   const QStringList segments = request.segments();
                   const HttpResponse answer = pictureAnswer(m_signer, m_database, segments);
                   exchange.respond(answer);
                   // value() gives an empty string when the path is too short, where at() would
                   // not do.
                   logCaptureRequest(segments.value(3), answer.status);
               });
}

} // namespace server
