#include "server/http/http_listener.h"

#include "server/http/http_connection.h"

#include <QSslSocket>

namespace server {

HttpListener::HttpListener(const HttpRoutes &routes, const HttpLimits &limits,
                           const QSslConfiguration &tls, QObject *parent)
    : QTcpServer(parent), m_routes(routes), m_limits(limits), m_tls(tls)
{
}

void HttpListener::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QSslSocket;
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    if (m_connections.size() >= m_limits.maxConnections)
        makeRoom();
    socket->setSslConfiguration(m_tls);
    auto *connection = new HttpConnection(socket, m_routes, m_limits, this);
    m_connections.append(connection);
    connect(connection, &HttpConnection::closed, this, [this, connection] {
        m_connections.removeOne(connection);
        connection->deleteLater();
    });
    socket->startServerEncryption();
}

void HttpListener::makeRoom()
{
    HttpConnection *victim = nullptr;
    const auto waitsLonger = [](const HttpConnection *a, const HttpConnection *b) {
        if (a->isReceiving() != b->isReceiving())
            return a->isReceiving();
        return a->idleMs() > b->idleMs();
    };
    for (HttpConnection *connection : std::as_const(m_connections)) {
        if (!victim || waitsLonger(connection, victim))
            victim = connection;
    }
    if (victim)
        victim->abort(); // its closed() takes it off the list
}

} // namespace server
