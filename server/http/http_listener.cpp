#include "server/http/http_listener.h"

#include "server/http/http_connection.h"
#include "server/http/server_socket.h"

#include <algorithm>

namespace server {

namespace {

// A handshake younger than this is a client being served, not one stuck: it is not closed
// to make room.
constexpr qint64 handshakeGraceMs = 1000;
constexpr int waitingCheckMs = 250;
// Accepted connections that wait for room in the listener; more wait in the listen queue.
constexpr int maxWaiting = 256;
constexpr int listenBacklog = 1024;

} // namespace

HttpListener::HttpListener(const HttpRoutes &routes, const HttpLimits &limits,
                           const QSslConfiguration &tls, QList<QHostAddress> balancers,
                           QObject *parent)
    : QTcpServer(parent), m_routes(routes), m_limits(limits), m_tls(tls),
      m_balancers(std::move(balancers))
{
    // While the waiting queue is full, QTcpServer accepts nothing more.
    setMaxPendingConnections(maxWaiting);
    setListenBacklogSize(listenBacklog);
    m_waitingCheck.setInterval(waitingCheckMs);
    m_waitingCheck.callOnTimeout(this, &HttpListener::serveWaiting);
}

void HttpListener::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new ServerSocket;
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    if (!hasPendingConnections() && (m_connections.size() < m_limits.maxConnections || makeRoom())) {
        serve(socket);
        return;
    }
    // The client's TLS hello waits unread in the socket until its turn comes.
    socket->setParent(this);
    addPendingConnection(socket);
    m_waitingCheck.start();
}

void HttpListener::serve(ServerSocket *socket)
{
    socket->setSslConfiguration(m_tls);
    const QHostAddress peer = socket->peerAddress();
    const bool fromBalancer = std::any_of(m_balancers.cbegin(), m_balancers.cend(), [&](const QHostAddress &balancer) {
        return balancer.isEqual(peer, QHostAddress::TolerantConversion);
    });
    auto *connection = new HttpConnection(socket, m_routes, m_limits, fromBalancer, this);
    m_connections.append(connection);
    // Room is looked for once the signal's sender is off the stack (it may be the very
    // connection that makes room).
    connect(connection, &HttpConnection::closed, this, [this, connection] {
        m_connections.removeOne(connection);
        connection->deleteLater();
        QMetaObject::invokeMethod(this, &HttpListener::serveWaiting, Qt::QueuedConnection);
    });
    connect(connection, &HttpConnection::becameIdle, this, &HttpListener::serveWaiting,
            Qt::QueuedConnection);
}

bool HttpListener::makeRoom()
{
    HttpConnection *idle = nullptr;
    HttpConnection *stuck = nullptr;
    for (HttpConnection *connection : std::as_const(m_connections)) {
        if (connection->isIdle() && (!idle || connection->idleMs() > idle->idleMs()))
            idle = connection;
        else if (connection->isHandshaking() && connection->ageMs() > handshakeGraceMs
                 && (!stuck || connection->ageMs() > stuck->ageMs()))
            stuck = connection;
    }
    HttpConnection *leaving = idle ? idle : stuck;
    if (!leaving)
        return false;
    m_connections.removeOne(leaving); // counted no more while it closes
    if (leaving == idle)
        idle->closeIdle();
    else
        stuck->abort();
    return true;
}

void HttpListener::serveWaiting()
{
    while (hasPendingConnections()
           && (m_connections.size() < m_limits.maxConnections || makeRoom()))
        serve(static_cast<ServerSocket *>(nextPendingConnection()));
    if (!hasPendingConnections())
        m_waitingCheck.stop();
}

} // namespace server
