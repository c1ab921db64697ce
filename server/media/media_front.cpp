/*
 * Serves media files over HTTP: the registered handler splits the path, serve answers the request,
 * and the handler logs the resulting status with the time taken. serve checks the signature before
 * it looks at the file name or the disk, then goes on to the type, the path, the test fault and
 * the byte range. The first check that fails sends its answer and ends the request, so each path
 * through serve responds once.
 */
#include "server/media/media_front.h"

#include "server/http/http_routes.h"
#include "server/http/request_log_line.h"
#include "server/media/byte_range.h"
#include "server/media/lesson_covers.h"
#include "server/media/media_faults.h"
#include "server/media/media_file_type.h"
#include "server/media/media_library.h"
#include "server/media/media_link_signer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

namespace server {

namespace {

// Every byte flipped in a fixed pattern: the length stays and ranges stay consistent, but
// no container or codec recognises the result.
void garble(QByteArray &bytes)
{
    // The change depends on the byte's value alone, not on its position, so it does not matter how
    // a body is cut into chunks.
    for (char &byte : bytes)
        byte = char(byte ^ 0x5A);
}

void logMediaRequest(const QString &route, const QString &folder, const QString &file,
                     const QString &status, qint64 elapsedMs)
{
    writeLogLine(QStringLiteral("%1 %2 lesson=%3 file=%4 status=%5 elapsedMs=%6")
                     .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), route,
                          safeLogField(folder), safeLogField(file), status)
                     .arg(elapsedMs));
}

} // namespace

MediaFront::MediaFront(const MediaLinkSigner &signer, const MediaLibrary &library,
                       const MediaFaults &faults, Opens opens)
    : m_signer(signer), m_library(library), m_faults(faults), m_opens(opens)
{
}

void MediaFront::addRoutes(HttpRoutes &routes)
{
    // The handler captures this, so the MediaFront must outlive the routes and stay at its
    // address.
    routes.add("GET", m_signer.route(), [this](const HttpRequest &request, HttpExchange &exchange) {
        QElapsedTimer elapsed;
        elapsed.start();
        const QStringList segments = request.segments();
        const int status = serve(segments, request, exchange);
        // value() gives an empty string for a missing segment, so a path that is too short is
        // logged as well.
        logMediaRequest(m_signer.route(), segments.value(3), segments.value(4),
                        status == 0 ? QStringLiteral("stalled") : QString::number(status),
                        elapsed.elapsed());
    });
}

std::optional<MediaFileType> MediaFront::openedType(const QString &file) const
{
    const std::optional<MediaFileType> type = MediaFileType::of(file);
    // The cover face compares the whole name, case included: "COVER.JPG" has a known type but is
    // not opened.
    const bool opened = m_opens == Opens::Cover ? file == LessonCovers::fileName
                                                : type && type->format != MediaFormat::Cover;
    return opened ? type : std::nullopt;
}

int MediaFront::serve(const QStringList &segments, const HttpRequest &request, HttpExchange &exchange)
{
    // /<route>/<expiresAtSec>/<signature>/<folder>/<file>; any other shape lacks the expiry
    // or the signature and is refused like a forged link.
    if (segments.size() != 5 || !m_signer.allows(segments.at(3), segments.at(1), segments.at(2))) {
        exchange.respond(HttpResponse::text(403, "link expired or not signed\n"));
        return 403;
    }
    // The size check above makes these indices valid. The signature covers the folder but not the
    // file, so the file name still has to pass the checks below.
    const QString &folder = segments.at(3);
    const QString &file = segments.at(4);
    const std::optional<MediaFileType> type = openedType(file);
    // A path is looked up only for an opened type, so once path is set, type is set too; the later
    // uses of type rely on this.
    const std::optional<QString> path = type ? m_library.filePath(folder, file) : std::nullopt;
    const MediaFault fault = type ? m_faults.faultFor(folder, type->format) : MediaFault::None;
    if (!path || fault == MediaFault::NotFound) {
        exchange.respond(HttpResponse::text(404, "no such media\n"));
        return 404;
    }
    auto media = std::make_unique<QFile>(*path);
    // A ServerError fault is tested first, so the file is not even opened for it.
    if (fault == MediaFault::ServerError || !media->open(QIODevice::ReadOnly)) {
        exchange.respond(HttpResponse::text(500, "media unavailable\n"));
        return 500;
    }

    const qint64 size = media->size();
    const ByteRange range = ByteRange::fromHeader(request.header("range"), size);
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        exchange.respond({416,
                          {{"Content-Type", "text/plain; charset=utf-8"},
                           {"Content-Range", "bytes */" + QByteArray::number(size)}},
                          {}});
        return 416;
    }
    // The seek must come before the file moves into the body, which is given a length but no start
    // position.
    if (!media->seek(range.first)) {
        exchange.respond(HttpResponse::text(500, "media unreadable\n"));
        return 500;
    }

    const bool partial = range.kind == ByteRange::Kind::Partial;
    HttpResponse head{partial ? 206 : 200,
                      {{"Content-Type", type->contentType},
                       {"Accept-Ranges", "bytes"},
                       {"Cache-Control", "private, no-store"}},
                      {}};
    if (partial) {
        // Both positions are inclusive: first 0 and last 99 of a 1000-byte file give "bytes
        // 0-99/1000".
        head.headers.append({"Content-Range", "bytes " + QByteArray::number(range.first) + '-'
                                                  + QByteArray::number(range.last) + '/'
                                                  + QByteArray::number(size)});
    }
    if (fault == MediaFault::Stall) {
        // The body length is passed on although no body follows. The 0 makes the handler log
        // "stalled", and the opened file closes on return.
        exchange.respondAndHold(head, range.length());
        return 0;
    }
    StreamedBody body{std::move(media), range.length(), {}};
    // A playlist stays readable so that the player gets as far as the broken segments.
    if (fault == MediaFault::Corrupt && !file.endsWith(QLatin1String(".m3u8")))
        body.transform = garble;
    exchange.respondStreamed(head, std::move(body));
    return head.status;
}

} // namespace server
