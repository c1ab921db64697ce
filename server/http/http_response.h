#pragma once

#include <QByteArray>
#include <QFuture>
#include <QIODevice>
#include <QList>
#include <memory>
#include <utility>

namespace server {

// The head of an answer and, unless a body is streamed, its whole body. Content-Length
// and Connection are added when it is written.
struct HttpResponse
{
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // A short text/plain answer.
    static HttpResponse text(int status, const QByteArray &text);

    // "HTTP/1.1 <status> <reason>\r\n", the headers, Content-Length: contentLength,
    // Connection: keep-alive or close, and the blank line.
    QByteArray head(qint64 contentLength, bool keepAlive = false) const;
};

// A body sent in chunks from a device, so that a large file is never read whole into
// memory: length bytes from the device's current position, each chunk passed through
// transform (when set) before it is sent.
struct StreamedBody
{
    std::unique_ptr<QIODevice> device;
    qint64 length = 0;
    std::function<void(QByteArray &chunk)> transform;
};

// How a route answers a request; exactly one of these is called per request.
class HttpExchange
{
public:
    virtual ~HttpExchange() = default;

    virtual void respond(const HttpResponse &response) = 0;
    virtual void respondStreamed(const HttpResponse &head, StreamedBody body) = 0;
    // Sends the head announcing announcedLength bytes of body, then holds the connection
    // open without sending them (a fault that tests provoke on purpose).
    virtual void respondAndHold(const HttpResponse &head, qint64 announcedLength) = 0;
    // Answers when the future has its response (work off the event loop).
    virtual void respondLater(QFuture<HttpResponse> response) = 0;
    // Closes the connection without any answer, as a network that drops one after the work
    // was done (a fault that tests provoke on purpose).
    virtual void dropWithoutAnswer() = 0;
};

} // namespace server
