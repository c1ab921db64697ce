#include "backend/http_response_reader.h"

#include <QList>
#include <utility>

namespace {

constexpr char headEnd[] = "\r\n\r\n";
constexpr qsizetype headEndSize = 4;

} // namespace

void HttpResponseReader::feed(const QByteArray &bytes)
{
    m_pending += bytes;
    while (m_state == State::Head && readHead()) {}
    if (m_state == State::Body)
        readBody();
}

void HttpResponseReader::finishAtClose()
{
    if (m_state == State::Body && m_framing == Framing::UntilClose)
        m_state = State::Done;
}

// Takes one complete head off the pending bytes; false while it is incomplete or once the
// reader has stopped. The search resumes where the last one ended (less the length of the
// terminator, which may straddle two reads), so a head arriving in small pieces costs
// linear time.
bool HttpResponseReader::readHead()
{
    const qsizetype end = m_pending.indexOf(headEnd, qMax<qsizetype>(0, m_scanned - (headEndSize - 1)));
    if (end < 0) {
        m_scanned = m_pending.size();
        if (m_headBytes + m_pending.size() > maxHeadBytes)
            return stop(State::Oversized);
        return false;
    }
    m_headBytes += end + headEndSize;
    if (m_headBytes > maxHeadBytes)
        return stop(State::Oversized);
    const QByteArray head = m_pending.left(end);
    m_pending.remove(0, end + headEndSize);
    m_scanned = 0;
    return parseHead(head);
}

// True after an interim (1xx) head, when the final head follows.
bool HttpResponseReader::parseHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> statusLine = lines.front().trimmed().split(' ');
    bool numeric = false;
    const int status = statusLine.value(1).toInt(&numeric);
    if (!statusLine.front().startsWith("HTTP/1.") || !numeric || status < 100 || status > 999)
        return stop(State::Malformed);
    if (status < 200)
        return true;
    m_status = status;
    m_framing = Framing::UntilClose;
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
            m_framing = Framing::Chunked;
        } else if (name == "content-length" && m_framing != Framing::Chunked) {
            bool valid = false;
            m_remaining = value.toLongLong(&valid);
            if (!valid || m_remaining < 0)
                return stop(State::Malformed);
            m_framing = Framing::Length;
        }
    }
    if (m_framing == Framing::Length && m_remaining > maxBodyBytes)
        return stop(State::Oversized);
    const bool bodyless = status == 204 || status == 304
        || (m_framing == Framing::Length && m_remaining == 0);
    m_state = bodyless ? State::Done : State::Body;
    return false;
}

void HttpResponseReader::readBody()
{
    if (m_framing == Framing::UntilClose) {
        if (takeBody(m_pending.size()))
            m_pending.clear();
    } else if (m_framing == Framing::Length) {
        const qsizetype taken = qMin<qsizetype>(m_remaining, m_pending.size());
        m_body += m_pending.left(taken);
        m_pending.remove(0, taken);
        m_remaining -= taken;
        if (m_remaining == 0)
            m_state = State::Done;
    } else {
        while (m_state == State::Body && readChunkPart()) {}
    }
}

// Consumes one size line, chunk or trailer line; false when more bytes are needed or the
// reader has stopped.
bool HttpResponseReader::readChunkPart()
{
    if (m_inChunk) {
        if (m_pending.size() < m_remaining + 2)
            return false;
        if (m_pending.mid(m_remaining, 2) != "\r\n")
            return stop(State::Malformed);
        if (!takeBody(m_remaining))
            return false;
        m_pending.remove(0, m_remaining + 2);
        m_inChunk = false;
        return true;
    }
    const qsizetype end = m_pending.indexOf("\r\n");
    if (end > maxChunkLineBytes || (end < 0 && m_pending.size() > maxChunkLineBytes))
        return stop(State::Malformed);
    if (end < 0)
        return false;
    const QByteArray line = m_pending.left(end);
    m_pending.remove(0, end + 2);
    if (m_inTrailers) {
        if (line.isEmpty())
            m_state = State::Done;
        return true;
    }
    bool valid = false;
    m_remaining = line.split(';').front().trimmed().toLongLong(&valid, 16);
    if (!valid || m_remaining < 0)
        return stop(State::Malformed);
    // Checked before the chunk is awaited: a size near 2^63 would overflow the arithmetic
    // of the wait above and announces more than the cap anyway.
    if (m_remaining > maxBodyBytes - m_body.size())
        return stop(State::Oversized);
    m_inTrailers = m_remaining == 0;
    m_inChunk = !m_inTrailers;
    return true;
}

// Appends the first `size` pending bytes to the body; false (and oversized) past the cap.
bool HttpResponseReader::takeBody(qsizetype size)
{
    if (size > maxBodyBytes - m_body.size())
        return stop(State::Oversized);
    m_body += m_pending.left(size);
    return true;
}

bool HttpResponseReader::stop(State state)
{
    m_state = state;
    m_pending.clear();
    return false;
}
