#pragma once

#include "server/routing/action_router.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QObject>

class QSslCertificate;
class QSslKey;

namespace server {

// The HTTPS face of the server: TLS, POST /backendCore, the envelope check, the optional
// gateway wrap of answers and one log line per request on stderr.
class EnvelopeFront : public QObject
{
    Q_OBJECT

public:
    EnvelopeFront(const ActionRouter &router, bool gatewayWrap, QObject *parent = nullptr);

    // Gives the bound port, or 0 when the address cannot be bound.
    quint16 listen(const QHostAddress &address, quint16 port, const QSslCertificate &certificate,
                   const QSslKey &key);

    // The server itself, so that other faces (the media routes) add their routes to the
    // same port before it listens.
    QHttpServer &server() { return m_server; }

private:
    QHttpServerResponse handleEnvelope(const QHttpServerRequest &request) const;
    QHttpServerResponse toResponse(const ActionReply &reply) const;

    const ActionRouter &m_router;
    const bool m_gatewayWrap;
    QHttpServer m_server;
};

} // namespace server
