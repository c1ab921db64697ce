#pragma once

#include "server/http/http_limits.h"

#include <QHostAddress>
#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>

namespace server {

class HttpConnection;
class ServerSocket;
class HttpRoutes;

// The HTTPS port: accepts connections, runs each one's TLS handshake and requests through an
// HttpConnection, and keeps the number open within the cap. Connections from the balancers'
// addresses start with a PROXY header that names the client they pass on. A connection in use (its
// request being read or answered, or its handshake just begun) is never closed to make
// room: past the cap a new connection replaces an idle one, else one stuck in its handshake,
// else it waits its turn, first in the listener's queue and beyond that in the system's
// listen queue, where the client's connect simply takes longer.
class HttpListener : public QTcpServer
{
    Q_OBJECT

public:
    HttpListener(const HttpRoutes &routes, const HttpLimits &limits, const QSslConfiguration &tls,
                 QList<QHostAddress> balancers = {}, QObject *parent = nullptr);

    int openConnections() const { return int(m_connections.size()); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void serve(ServerSocket *socket);
    // Closes one connection that is not in use: the one idle longest, else the one longest
    // in a handshake older than the grace time. False when every connection is in use.
    bool makeRoom();
    // Serves the connections waiting in the queue while there is room for them.
    void serveWaiting();

    const HttpRoutes &m_routes;
    const HttpLimits m_limits;
    const QSslConfiguration m_tls;
    const QList<QHostAddress> m_balancers;
    QList<HttpConnection *> m_connections;
    // Looks for room again while connections wait, as handshakes pass their grace time.
    QTimer m_waitingCheck;
};

} // namespace server
