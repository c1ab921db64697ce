#include "server/http/http_connection.h"

#include "server/http/http_routes.h"
#include "server/http/request_log_line.h"

#include <QDateTime>
#include <QSslSocket>

namespace server {

namespace {

// A streamed body goes out in chunks of this size, and the next chunk only once less than
// pendingLimit bytes wait in the socket's buffers: memory per answer stays bounded
// however large the file and however slowly the peer reads.
constexpr qint64 chunkBytes = 64 * 1024;
constexpr qint64 pendingLimit = 256 * 1024;
constexpr int lingerMs = 1000;

} // namespace

HttpConnection::HttpConnection(QSslSocket *socket, const HttpRoutes &routes,
                               const HttpLimits &limits, QObject *parent)
    : QObject(parent), m_socket(socket), m_routes(routes), m_reader(limits)
{
    m_socket->setParent(this);
    m_lastActivity.start();
    m_requestDeadline.setSingleShot(true);
    m_requestDeadline.callOnTimeout(this, &HttpConnection::onRequestTimeout);
    m_requestDeadline.start(limits.requestTimeLimitMs);
    connect(m_socket, &QSslSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QSslSocket::bytesWritten, this, &HttpConnection::sendStreamChunks);
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, &HttpConnection::sendStreamChunks);
    connect(m_socket, &QSslSocket::disconnected, this, &HttpConnection::finish);
    connect(m_socket, &QSslSocket::errorOccurred, this, &HttpConnection::abort);
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::abort()
{
    if (m_phase == Phase::Closed)
        return;
    finish();
    m_socket->abort();
}

void HttpConnection::finish()
{
    if (m_phase == Phase::Closed)
        return;
    m_phase = Phase::Closed;
    m_requestDeadline.stop();
    m_stream = {};
    emit closed();
}

void HttpConnection::onReadyRead()
{
    m_lastActivity.restart();
    const QByteArray bytes = m_socket->readAll();
    if (m_phase != Phase::Receiving)
        return; // one request per connection; anything after it is not read
    switch (m_reader.feed(bytes)) {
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
        request.peer = m_socket->peerAddress();
        m_routes.dispatch(request, *this);
        return;
    }
    }
}

void HttpConnection::onRequestTimeout()
{
    if (m_phase == Phase::Receiving)
        abort();
}

void HttpConnection::refuse(int status)
{
    writeLogLine(QStringLiteral("%1 http refused status=%2")
                     .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))
                     .arg(status));
    m_phase = Phase::Answering;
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
    if (m_phase == Phase::Closed)
        return;
    m_phase = Phase::Answering;
    m_requestDeadline.stop();
    m_socket->write(response.head(response.body.size()) + response.body);
    m_socket->disconnectFromHost(); // once everything written has gone out
}

void HttpConnection::respondStreamed(const HttpResponse &head, StreamedBody body)
{
    if (m_phase == Phase::Closed)
        return;
    m_socket->write(head.head(body.length));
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
        m_socket->disconnectFromHost();
    }
}

void HttpConnection::respondAndHold(const HttpResponse &head, qint64 announcedLength)
{
    if (m_phase == Phase::Closed)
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
