#pragma once

#include "server/http/http_request.h"
#include "server/http/http_response.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace server {

class ServerSocket;
class HttpRoutes;

// One accepted connection: from a balancer, the PROXY header that names the client; the TLS
// handshake; then one request after another, each read
// within the limits and answered by its route (a streamed body goes out chunk by chunk as
// the peer takes it), until the client asks to close or stays idle too long. A request that
// is not complete within the time limit, too large or malformed is answered with its status
// (when the head got that far) and the connection closes.
class HttpConnection : public QObject, private HttpExchange
{
    Q_OBJECT

public:
    // Takes the socket, accepted and not yet encrypted, and starts its server-side
    // handshake: at once, or from a balancer (fromBalancer) once its PROXY header is read.
    HttpConnection(ServerSocket *socket, const HttpRoutes &routes, const HttpLimits &limits,
                   bool fromBalancer, QObject *parent = nullptr);
    ~HttpConnection() override;

    // Between two requests, with nothing of the next one received: closing it loses nothing.
    bool isIdle() const { return m_phase == Phase::Idle; }
    // Still in its TLS handshake (or before it, waiting for a balancer's PROXY header).
    bool isHandshaking() const;
    // Milliseconds since it was accepted.
    qint64 ageMs() const { return m_accepted.elapsed(); }
    // Milliseconds since a byte last moved either way, or since it was accepted.
    qint64 idleMs() const { return m_lastActivity.elapsed(); }

    // Closes at once, whatever is under way.
    void abort();
    // Closes an idle connection the orderly way (the client sees the end of the stream).
    void closeIdle();

signals:
    // The connection is over; it may be deleted.
    void closed();
    // The connection finished an answer and waits for the next request.
    void becameIdle();

private:
    // Answered: the answer is out and the next request is read once the route has returned.
    enum class Phase { ProxyHeader, Receiving, Answering, Answered, Idle, Closing, Closed };

    void onReadyRead();
    // Reads the balancer's PROXY header, and only it, then starts the handshake.
    void takeProxyHeader();
    // Acts on what the reader has: a whole request is dispatched, a refusal answered.
    void takeRequest();
    void onRequestTimeout();
    void refuse(int status);
    void sendStreamChunks();
    // The answer has been handed to the socket: close, or read the next request.
    void answered();
    void readNextRequest();
    // The connection is over (its socket closed, or is closing): says so once.
    void finish();

    // HttpExchange
    void respond(const HttpResponse &response) override;
    void respondStreamed(const HttpResponse &head, StreamedBody body) override;
    void respondAndHold(const HttpResponse &head, qint64 announcedLength) override;
    void respondLater(QFuture<HttpResponse> response) override;
    void dropWithoutAnswer() override { abort(); }

    ServerSocket *m_socket;
    const HttpRoutes &m_routes;
    const HttpLimits &m_limits;
    HttpRequestReader m_reader;
    Phase m_phase = Phase::Receiving;
    bool m_keepAlive = false; // the request being answered lets the connection go on
    int m_requestsTaken = 0;
    bool m_continueSent = false;
    // Where the requests come from: the peer, or the client a balancer's header names.
    QHostAddress m_client;
    QTimer m_requestDeadline;
    QTimer m_idleDeadline;
    QElapsedTimer m_accepted;
    QElapsedTimer m_lastActivity;
    StreamedBody m_stream;
};

} // namespace server
