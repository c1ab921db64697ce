#pragma once

#include "server/http/http_limits.h"

#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>

namespace server {

class HttpConnection;
class HttpRoutes;

// The HTTPS port: accepts connections, runs each one's TLS handshake and request through an
// HttpConnection, and keeps the number open within the limit.
class HttpListener : public QTcpServer
{
    Q_OBJECT

public:
    HttpListener(const HttpRoutes &routes, const HttpLimits &limits, const QSslConfiguration &tls,
                 QObject *parent = nullptr);

    int openConnections() const { return int(m_connections.size()); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    // Closes one connection to make room for a new one: the one that has waited longest for
    // its request, else the one idle longest.
    void makeRoom();

    const HttpRoutes &m_routes;
    const HttpLimits m_limits;
    const QSslConfiguration m_tls;
    QList<HttpConnection *> m_connections;
};

} // namespace server
