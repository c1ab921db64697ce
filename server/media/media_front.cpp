#include "server/media/media_front.h"

#include "server/media/byte_range.h"
#include "server/media/media_faults.h"
#include "server/media/media_file_type.h"
#include "server/media/media_library.h"
#include "server/media/media_link_signer.h"
#include "server/http/request_log_line.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServer>
#include <QTcpSocket>

namespace server {

namespace {

using Status = QHttpServerResponder::StatusCode;

// Stalled replies hold a connection each; beyond this many the oldest is closed.
constexpr size_t maxStalledReplies = 32;

void writePlain(QHttpServerResponder &responder, Status status, const QByteArray &text)
{
    responder.write(text, {{"Content-Type", "text/plain; charset=utf-8"}}, status);
}

// Every byte flipped in a fixed pattern: the length stays and ranges stay consistent, but
// no container or codec recognises the result.
QByteArray garbled(QByteArray bytes)
{
    for (char &byte : bytes)
        byte = char(byte ^ 0x5A);
    return bytes;
}

void logMediaRequest(const QString &folder, const QString &file, const QString &status,
                     qint64 elapsedMs)
{
    writeLogLine(QStringLiteral("%1 media lesson=%2 file=%3 status=%4 elapsedMs=%5")
                     .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                          safeLogField(folder), safeLogField(file), status)
                     .arg(elapsedMs));
}

} // namespace

MediaFront::MediaFront(const MediaLinkSigner &signer, const MediaLibrary &library,
                       const MediaFaults &faults)
    : m_signer(signer), m_library(library), m_faults(faults)
{
}

void MediaFront::addRoutes(QHttpServer &server)
{
    server.route(QStringLiteral("/media/<arg>/<arg>/<arg>/<arg>"), QHttpServerRequest::Method::Get,
                 [this](const QString &expiresAt, const QString &signature, const QString &folder,
                        const QString &file, const QHttpServerRequest &request,
                        QHttpServerResponder &&responder) {
                     QElapsedTimer elapsed;
                     elapsed.start();
                     const int status = serve(expiresAt, signature, folder, file, request, responder);
                     if (status == 0)
                         stall(std::move(responder));
                     logMediaRequest(folder, file,
                                     status == 0 ? QStringLiteral("stalled") : QString::number(status),
                                     elapsed.elapsed());
                 });
    // Any other media path lacks the expiry or the signature: refused like a forged link.
    server.route(QStringLiteral("/media/<arg>"), QHttpServerRequest::Method::Get,
                 [](const QUrl &, const QHttpServerRequest &, QHttpServerResponder &&responder) {
                     writePlain(responder, Status::Forbidden, QByteArrayLiteral("link not signed\n"));
                     logMediaRequest(QString(), QString(), QStringLiteral("403"), 0);
                 });
}

// Answers the request and gives its status, or 0 for a stall that the caller holds open.
int MediaFront::serve(const QString &expiresAt, const QString &signature, const QString &folder,
                      const QString &file, const QHttpServerRequest &request,
                      QHttpServerResponder &responder)
{
    if (!m_signer.allows(folder, expiresAt, signature)) {
        writePlain(responder, Status::Forbidden, QByteArrayLiteral("link expired or not signed\n"));
        return 403;
    }
    const std::optional<MediaFileType> type = MediaFileType::of(file);
    const std::optional<QString> path = type ? m_library.filePath(folder, file) : std::nullopt;
    const MediaFault fault = type ? m_faults.faultFor(folder, type->format) : MediaFault::None;
    if (!path || fault == MediaFault::NotFound) {
        writePlain(responder, Status::NotFound, QByteArrayLiteral("no such media\n"));
        return 404;
    }
    QFile media(*path);
    if (fault == MediaFault::ServerError || !media.open(QIODevice::ReadOnly)) {
        writePlain(responder, Status::InternalServerError, QByteArrayLiteral("media unavailable\n"));
        return 500;
    }

    const qint64 size = media.size();
    const ByteRange range = ByteRange::fromHeader(request.value(QByteArrayLiteral("Range")), size);
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        responder.write(QByteArray(),
                        {{"Content-Type", "text/plain; charset=utf-8"},
                         {"Content-Range", "bytes */" + QByteArray::number(size)}},
                        Status::RequestRangeNotSatisfiable);
        return 416;
    }

    QByteArray bytes;
    if (fault != MediaFault::Stall) {
        media.seek(range.first);
        bytes = media.read(range.length());
        if (bytes.size() != range.length()) {
            writePlain(responder, Status::InternalServerError, QByteArrayLiteral("media unreadable\n"));
            return 500;
        }
    }

    const bool partial = range.kind == ByteRange::Kind::Partial;
    const Status status = partial ? Status::PartialContent : Status::Ok;
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", type->contentType);
    responder.writeHeader("Accept-Ranges", "bytes");
    responder.writeHeader("Cache-Control", "private, no-store");
    if (partial) {
        responder.writeHeader("Content-Range", "bytes " + QByteArray::number(range.first) + '-'
                                                   + QByteArray::number(range.last) + '/'
                                                   + QByteArray::number(size));
    }
    responder.writeHeader("Content-Length", QByteArray::number(range.length()));
    if (fault == MediaFault::Stall) {
        responder.writeBody(QByteArray()); // ends the headers; the body never follows
        return 0;
    }
    // A playlist stays readable so that the player gets as far as the broken segments.
    if (fault == MediaFault::Corrupt && !file.endsWith(QLatin1String(".m3u8")))
        bytes = garbled(std::move(bytes));
    responder.writeBody(bytes);
    return int(status);
}

void MediaFront::stall(QHttpServerResponder &&responder)
{
    QPointer<QTcpSocket> socket = responder.socket();
    m_stalled.push_back({std::move(responder), socket});
    if (m_stalled.size() > maxStalledReplies) {
        if (m_stalled.front().socket)
            m_stalled.front().socket->abort();
        m_stalled.pop_front();
    }
}

} // namespace server
