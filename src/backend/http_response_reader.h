#pragma once

#include <QByteArray>

// Reads one HTTP/1.1 response as its bytes arrive: status line and headers, then a body
// framed by Content-Length, chunked transfer coding or the end of the connection. The head
// and the body are capped, so that a hostile or broken peer cannot make the client hold
// more than the caps in memory; each byte of the head is scanned for its end only once.
class HttpResponseReader
{
public:
    // Every head of the response (interim answers included) together.
    static constexpr qsizetype maxHeadBytes = 64 * 1024;
    static constexpr qsizetype maxBodyBytes = 16 * 1024 * 1024;
    // A chunk size line or a trailer line.
    static constexpr qsizetype maxChunkLineBytes = 4 * 1024;

    enum class State {
        Head,
        Body,
        Done,
        Malformed, // not HTTP/1.x, or broken framing
        Oversized, // the head or the body exceeds its cap
    };

    void feed(const QByteArray &bytes);
    // The peer closed the connection: that ends a body framed by the connection only.
    void finishAtClose();

    State state() const { return m_state; }
    bool isFinished() const { return m_state != State::Head && m_state != State::Body; }
    bool hasStatus() const { return m_status > 0; }
    int status() const { return m_status; }
    const QByteArray &body() const { return m_body; }

private:
    enum class Framing { Length, Chunked, UntilClose };

    bool readHead();
    bool parseHead(const QByteArray &head);
    void readBody();
    bool readChunkPart();
    bool takeBody(qsizetype size);
    bool stop(State state);

    State m_state = State::Head;
    Framing m_framing = Framing::UntilClose;
    int m_status = 0;
    qint64 m_remaining = 0; // of the body (Length) or of the current chunk
    bool m_inChunk = false;
    bool m_inTrailers = false;
    qsizetype m_headBytes = 0; // of the heads already parsed
    qsizetype m_scanned = 0;   // bytes of m_pending known to hold no end of the head
    QByteArray m_pending;
    QByteArray m_body;
};
