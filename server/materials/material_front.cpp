#include "server/materials/material_front.h"

#include "server/storage/database.h"
#include "server/materials/material_entry.h"
#include "server/materials/material_handout.h"
#include "server/media/media_link_signer.h"
#include "server/http/request_log_line.h"

#include <QDateTime>
#include <QHttpServer>

namespace server {

namespace {

using Status = QHttpServerResponder::StatusCode;

void writePlain(QHttpServerResponder &responder, Status status, const QByteArray &text)
{
    responder.write(text, {{"Content-Type", "text/plain; charset=utf-8"}}, status);
}

void logMaterialRequest(const QString &materialId, const QString &file, int status)
{
    writeLogLine(QStringLiteral("%1 material id=%2 file=%3 status=%4")
                     .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                          safeLogField(materialId), safeLogField(file))
                     .arg(status));
}

// Answers with the handout of materialId when the link is good, and gives the status.
int serve(const MediaLinkSigner &signer, Database &database, const QString &expiresAt,
          const QString &signature, const QString &materialId, const QString &file,
          QHttpServerResponder &responder)
{
    if (!signer.allows(materialId, expiresAt, signature)) {
        writePlain(responder, Status::Forbidden, QByteArrayLiteral("link expired or not signed\n"));
        return 403;
    }
    std::optional<MaterialEntry> material;
    try {
        material = MaterialEntry::find(database, materialId);
    } catch (const DatabaseError &) {
        writePlain(responder, Status::InternalServerError, QByteArrayLiteral("material unavailable\n"));
        return 500;
    }
    if (!material || MaterialHandout::fileNameOf(*material) != file) {
        writePlain(responder, Status::NotFound, QByteArrayLiteral("no such material\n"));
        return 404;
    }
    const MaterialHandout handout = MaterialHandout::of(*material);
    responder.write(handout.bytes,
                    {{"Content-Type", handout.contentType},
                     {"Content-Disposition", handout.contentDisposition},
                     {"Cache-Control", "private, no-store"}},
                    Status::Ok);
    return 200;
}

} // namespace

MaterialFront::MaterialFront(const MediaLinkSigner &signer, Database &database)
    : m_signer(signer), m_database(database)
{
}

void MaterialFront::addRoutes(QHttpServer &server)
{
    server.route(QStringLiteral("/materials/<arg>/<arg>/<arg>/<arg>"),
                 QHttpServerRequest::Method::Get,
                 [this](const QString &expiresAt, const QString &signature,
                        const QString &materialId, const QString &file, const QHttpServerRequest &,
                        QHttpServerResponder &&responder) {
                     const int status = serve(m_signer, m_database, expiresAt, signature,
                                              materialId, file, responder);
                     logMaterialRequest(materialId, file, status);
                 });
    // Any other material path lacks the expiry or the signature: refused like a forged link.
    server.route(QStringLiteral("/materials/<arg>"), QHttpServerRequest::Method::Get,
                 [](const QUrl &, const QHttpServerRequest &, QHttpServerResponder &&responder) {
                     writePlain(responder, Status::Forbidden, QByteArrayLiteral("link not signed\n"));
                     logMaterialRequest(QString(), QString(), 403);
                 });
}

} // namespace server
