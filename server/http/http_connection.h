#pragma once

#include "server/http/http_request.h"
#include "server/http/http_response.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QSslSocket;

namespace server {

class HttpRoutes;

// One accepted connection: the TLS handshake, one request read within the limits, the
// route's answer (a streamed body goes out chunk by chunk as the peer takes it), then the
// connection closes. A request that is not complete within the time limit, too large or
// malformed is answered with its status (when the head got that far) and closed.
class HttpConnection : public QObject, private HttpExchange
{
    Q_OBJECT

public:
    // Takes the socket, which must be starting its server-side handshake.
    HttpConnection(QSslSocket *socket, const HttpRoutes &routes, const HttpLimits &limits,
                   QObject *parent = nullptr);
    ~HttpConnection() override;

    // Still waiting for its request (handshake, head or body under way).
    bool isReceiving() const { return m_phase == Phase::Receiving; }
    // Milliseconds since a byte last moved either way, or since it was accepted.
    qint64 idleMs() const { return m_lastActivity.elapsed(); }

    // Closes at once, whatever is under way.
    void abort();

signals:
    // The connection is over; it may be deleted.
    void closed();

private:
    enum class Phase { Receiving, Answering, Closed };

    void onReadyRead();
    void onRequestTimeout();
    void refuse(int status);
    void sendStreamChunks();
    // The connection is over (its socket closed, or is closing): says so once.
    void finish();

    // HttpExchange
    void respond(const HttpResponse &response) override;
    void respondStreamed(const HttpResponse &head, StreamedBody body) override;
    void respondAndHold(const HttpResponse &head, qint64 announcedLength) override;
    void respondLater(QFuture<HttpResponse> response) override;
    void dropWithoutAnswer() override { abort(); }

    QSslSocket *m_socket;
    const HttpRoutes &m_routes;
    HttpRequestReader m_reader;
    Phase m_phase = Phase::Receiving;
    bool m_continueSent = false;
    QTimer m_requestDeadline;
    QElapsedTimer m_lastActivity;
    StreamedBody m_stream;
};

} // namespace server
