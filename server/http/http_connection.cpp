#include "server/http/http_connection.h"

#include "server/http/http_routes.h"
#include "server/http/proxy_header.h"
#include "server/http/server_socket.h"
#include "server/http/request_log_line.h"

#include <QDateTime>

namespace server {

namespace {

// A streamed body goes out in chunks of this size, and the next chunk only once less than
// pendingLimit bytes wait in the socket's buffers: memory per answer stays bounded
// however large the file and however slowly the peer reads.
constexpr qint64 chunkBytes = 64 * 1024;
constexpr qint64 pendingLimit = 256 * 1024;
constexpr int lingerMs = 1000;

} // namespace

HttpConnection::HttpConnection(ServerSocket *socket, const HttpRoutes &routes,
                               const HttpLimits &limits, bool fromBalancer, QObject *parent)
    : QObject(parent), m_socket(socket), m_routes(routes), m_limits(limits), m_reader(limits),
      m_client(socket->peerAddress())
{
    m_socket->setParent(this);
    m_accepted.start();
    m_lastActivity.start();
    m_requestDeadline.setSingleShot(true);
    m_requestDeadline.callOnTimeout(this, &HttpConnection::onRequestTimeout);
    m_requestDeadline.start(limits.requestTimeLimitMs);
    m_idleDeadline.setSingleShot(true);
    m_idleDeadline.callOnTimeout(this, &HttpConnection::closeIdle);
    connect(m_socket, &QSslSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QSslSocket::bytesWritten, this, &HttpConnection::sendStreamChunks);
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, &HttpConnection::sendStreamChunks);
    connect(m_socket, &QSslSocket::disconnected, this, &HttpConnection::finish);
    connect(m_socket, &QSslSocket::errorOccurred, this, &HttpConnection::abort);
    if (fromBalancer)
        m_phase = Phase::ProxyHeader;
    else
        m_socket->startServerEncryption();
}

HttpConnection::~HttpConnection() = default;

bool HttpConnection::isHandshaking() const
{
    return (m_phase == Phase::ProxyHeader || m_phase == Phase::Receiving) && !m_socket->isEncrypted();
}

void HttpConnection::abort()
{
    if (m_phase == Phase::Closed)
        return;
    finish();
    m_socket->abort();
}

void HttpConnection::closeIdle()
{
    if (m_phase != Phase::Idle)
        return;
    m_phase = Phase::Closing;
    m_socket->disconnectFromHost(); // disconnected() then finishes
}

void HttpConnection::finish()
{
    if (m_phase == Phase::Closed)
        return;
    m_phase = Phase::Closed;
    m_requestDeadline.stop();
    m_idleDeadline.stop();
    m_stream = {};
    emit closed();
}

void HttpConnection::onReadyRead()
{
    m_lastActivity.restart();
    if (m_phase == Phase::ProxyHeader) {
        takeProxyHeader();
        return;
    }
    const QByteArray bytes = m_socket->readAll();
    if (m_phase == Phase::Closing || m_phase == Phase::Closed)
        return;
    m_reader.feed(bytes);
    if (m_phase == Phase::Idle) {
        // The first bytes of the next request: it has the whole time limit from now.
        m_idleDeadline.stop();
        m_phase = Phase::Receiving;
        m_requestDeadline.start(m_limits.requestTimeLimitMs);
    }
    if (m_phase == Phase::Receiving) {
        takeRequest();
    } else if (m_reader.bufferedBytes() > m_limits.maxHeadBytes + m_limits.maxBodyBytes) {
        // Sent far ahead of its answers: more than a whole next request waits unread.
        abort();
    }
}

void HttpConnection::takeProxyHeader()
{
    // Peeked, and then only the header read: the TLS hello behind it stays in the socket
    // for the handshake.
    const ProxyHeader header = ProxyHeader::read(m_socket->peek(ProxyHeader::maxBytes));
    switch (header.state) {
    case ProxyHeader::State::Incomplete:
        return;
    case ProxyHeader::State::Malformed:
        abort();
        return;
    case ProxyHeader::State::Complete:
        m_socket->takeUnencrypted(header.length);
        if (!header.source.isNull())
            m_client = header.source;
        m_phase = Phase::Receiving;
        m_socket->startServerEncryption();
        return;
    }
}

void HttpConnection::takeRequest()
{
    switch (m_reader.state()) {
    case HttpRequestReader::State::Reading:
        if (m_reader.awaitsContinue() && !m_continueSent) {
            m_continueSent = true;
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        return;
    case HttpRequestReader::State::Refused:
        refuse(m_reader.refusalStatus());
        return;
    case HttpRequestReader::State::Complete: {
        m_requestDeadline.stop();
        m_phase = Phase::Answering;
        HttpRequest request = m_reader.request();
        request.peer = m_client;
        m_keepAlive = request.keepAlive && ++m_requestsTaken < m_limits.maxRequestsPerConnection;
        m_routes.dispatch(request, *this);
        return;
    }
    }
}

void HttpConnection::onRequestTimeout()
{
    if (m_phase == Phase::ProxyHeader || m_phase == Phase::Receiving)
        abort();
}

void HttpConnection::refuse(int status)
{
    writeLogLine(QStringLiteral("%1 http refused status=%2")
                     .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))
                     .arg(status));
    m_phase = Phase::Closing;
    m_requestDeadline.stop();
    const HttpResponse refusal = HttpResponse::text(status, "request refused\n");
    m_socket->write(refusal.head(refusal.body.size()) + refusal.body);
    // What the client is still sending is read and dropped for a moment before closing:
    // closing with unread bytes would reset the connection, and the client could lose the
    // refusal before reading it.
    QTimer::singleShot(lingerMs, this, [this] {
        if (m_phase != Phase::Closed)
            m_socket->disconnectFromHost();
    });
}

void HttpConnection::respond(const HttpResponse &response)
{
    if (m_phase != Phase::Answering)
        return;
    m_socket->write(response.head(response.body.size(), m_keepAlive) + response.body);
    answered();
}

void HttpConnection::respondStreamed(const HttpResponse &head, StreamedBody body)
{
    if (m_phase != Phase::Answering)
        return;
    m_socket->write(head.head(body.length, m_keepAlive));
    m_stream = std::move(body);
    sendStreamChunks();
}

void HttpConnection::sendStreamChunks()
{
    m_lastActivity.restart();
    if (!m_stream.device)
        return;
    while (m_stream.length > 0
           && m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < pendingLimit) {
        QByteArray chunk = m_stream.device->read(qMin(chunkBytes, m_stream.length));
        if (chunk.isEmpty()) {
            abort(); // the file ended early: the announced length cannot be kept
            return;
        }
        if (m_stream.transform)
            m_stream.transform(chunk);
        m_stream.length -= chunk.size();
        m_socket->write(chunk);
    }
    if (m_stream.length == 0) {
        m_stream = {};
        answered();
    }
}

void HttpConnection::answered()
{
    if (!m_keepAlive) {
        m_phase = Phase::Closing;
        m_socket->disconnectFromHost(); // once everything written has gone out
        return;
    }
    m_phase = Phase::Answered;
    // The route may still be on the stack with the request in hand: the reader moves on
    // to the next request only after it has returned.
    QMetaObject::invokeMethod(this, &HttpConnection::readNextRequest, Qt::QueuedConnection);
}

void HttpConnection::readNextRequest()
{
    if (m_phase != Phase::Answered)
        return;
    m_continueSent = false;
    m_reader.startNext();
    if (m_reader.awaitsRequest()) {
        m_phase = Phase::Idle;
        m_idleDeadline.start(m_limits.idleTimeLimitMs);
        emit becameIdle();
        return;
    }
    m_phase = Phase::Receiving;
    m_requestDeadline.start(m_limits.requestTimeLimitMs);
    takeRequest();
}

void HttpConnection::respondAndHold(const HttpResponse &head, qint64 announcedLength)
{
    if (m_phase != Phase::Answering)
        return;
    m_socket->write(head.head(announcedLength));
}

void HttpConnection::respondLater(QFuture<HttpResponse> response)
{
    // Dropped with the connection when that closes first.
    response
        .then(this,
              [this](QFuture<HttpResponse> done) {
                  try {
                      respond(done.result());
                  } catch (...) {
                      respond(HttpResponse::text(500, "internal error\n"));
                  }
              })
        .onCanceled(this, [this] { respond(HttpResponse::text(503, "unavailable\n")); });
}

} // namespace server
