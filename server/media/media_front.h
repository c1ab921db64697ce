#pragma once

#include <QHttpServerResponder>
#include <QPointer>
#include <deque>

class QHttpServer;
class QHttpServerRequest;
class QTcpSocket;

namespace server {

class MediaFaults;
class MediaLibrary;
class MediaLinkSigner;

// The media face of the server: GET /media/<expiresAtSec>/<signature>/<folder>/<file>
// serves a lesson's media file behind a signed, expiring link, with single byte ranges
// (206, 416) for seeking, the content type of its kind, and the test faults switched on
// for its lesson. One log line per request names the lesson folder, the file and the
// status, never the expiry or the signature.
class MediaFront
{
public:
    MediaFront(const MediaLinkSigner &signer, const MediaLibrary &library,
               const MediaFaults &faults);

    void addRoutes(QHttpServer &server);

private:
    int serve(const QString &expiresAt, const QString &signature, const QString &folder,
              const QString &file, const QHttpServerRequest &request,
              QHttpServerResponder &responder);
    void stall(QHttpServerResponder &&responder);

    // A reply that sent its headers and holds its connection without a body.
    struct StalledReply
    {
        QHttpServerResponder responder;
        QPointer<QTcpSocket> socket;
    };

    const MediaLinkSigner &m_signer;
    const MediaLibrary &m_library;
    const MediaFaults &m_faults;
    std::deque<StalledReply> m_stalled;
};

} // namespace server
