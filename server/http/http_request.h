#pragma once

#include "server/http/http_limits.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QStringList>

namespace server {

// One HTTP/1.1 request as read from a connection.
struct HttpRequest
{
    QByteArray method;
    QByteArray path; // as sent, before any query, still percent-encoded
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QHostAddress peer; // where the connection came from
    // The connection may carry another request after this one's answer (HTTP/1.1 unless
    // "Connection: close"; HTTP/1.0 only with "Connection: keep-alive").
    bool keepAlive = false;

    QByteArray header(const QByteArray &lowerCaseName) const { return headers.value(lowerCaseName); }

    // The path split at "/", each segment percent-decoded on its own, so that an encoded
    // "/" stays inside its segment: "/media/a%2Fb/c" gives {"media", "a/b", "c"}.
    QStringList segments() const;
};

// Reads the requests of a connection from its bytes as they arrive, one at a time and each
// within the limits: the head is scanned once (never again from its start), a body is taken
// only with a Content-Length no larger than the limit, and chunked request bodies are not
// taken. Bytes that arrive after a complete request are kept for the next one.
class HttpRequestReader
{
public:
    enum class State {
        Reading,  // more bytes needed
        Complete, // request() holds the whole request
        Refused,  // refusalStatus() says why: 400, 413, 431 or 501
    };

    explicit HttpRequestReader(const HttpLimits &limits) : m_limits(limits) {}

    // Takes the next bytes; bytes after a complete request are kept for the next one.
    State feed(const QByteArray &bytes);
    // Forgets the complete request and reads the next one from the bytes kept after it.
    State startNext();
    // Bytes received and not yet part of a request read; the caller bounds them while it
    // answers (a client that sends far ahead of its answers).
    qsizetype bufferedBytes() const { return m_buffer.size(); }
    // Nothing of the next request has arrived yet.
    bool awaitsRequest() const { return m_state == State::Reading && !m_headDone && m_buffer.isEmpty(); }

    State state() const { return m_state; }
    const HttpRequest &request() const { return m_request; }
    int refusalStatus() const { return m_refusalStatus; }
    // The head asked "Expect: 100-continue" and the body is still to come.
    bool awaitsContinue() const;

private:
    State refuse(int status);
    State readHead();
    State readBody();

    const HttpLimits &m_limits;
    State m_state = State::Reading;
    int m_refusalStatus = 0;
    bool m_headDone = false;
    qsizetype m_scannedTo = 0;
    qint64 m_bodyLength = 0;
    QByteArray m_buffer;
    HttpRequest m_request;
};

} // namespace server
