/*
 * Turns the bytes of a connection into one request at a time. feed() appends to a single buffer,
 * readHead() cuts the head off it once the blank line has arrived, and readBody() cuts off the
 * body that the head announced. Bytes of further requests stay in the buffer until startNext()
 * resets the per-request fields and parses again. A refusal is final: it empties the buffer, and
 * neither feed() nor startNext() leaves that state.
 */
#include "server/http/http_request.h"

#include <optional>

namespace server {

namespace {

// At least one character, and only ASCII letters, digits, '-', '_' and '.'. A blank before a
// header's colon, as in "Host :", therefore fails.
bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '-' && c != '_' && c != '.')
            return false;
    }
    return true;
}

// A Content-Length value: decimal digits only, so that signs, blanks inside and
// overflowing values are all refused.
std::optional<qint64> contentLength(const QByteArray &text)
{
    // Eighteen digits reach at most 999999999999999999, below the qint64 maximum of about 9.22e18,
    // so the conversion at the end cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return text.toLongLong();
}

// Whether a comma-separated header value (already in lower case) lists token.
bool hasToken(const QByteArray &value, const QByteArray &token)
{
    for (const QByteArray &item : value.split(',')) {
        if (item.trimmed() == token)
            return true;
    }
    return false;
}

} // namespace

QStringList HttpRequest::segments() const
{
    QStringList segments;
    const QList<QByteArray> parts = path.split('/');
    // A path starts with "/", so part 0 is the empty text before it and is skipped; "/" alone
    // gives one empty segment.
    for (qsizetype i = 1; i < parts.size(); ++i)
        segments << QString::fromUtf8(QByteArray::fromPercentEncoding(parts.at(i)));
    return segments;
}

bool HttpRequestReader::awaitsContinue() const
{
    return m_state == State::Reading && m_headDone && m_bodyLength > 0
        && m_request.header("expect").compare("100-continue", Qt::CaseInsensitive) == 0;
}

HttpRequestReader::State HttpRequestReader::feed(const QByteArray &bytes)
{
    if (m_state == State::Refused)
        return m_state;
    m_buffer += bytes;
    if (m_state == State::Complete)
        return m_state; // the next request's bytes wait for startNext()
    if (!m_headDone) {
        if (readHead() != State::Reading || !m_headDone)
            return m_state;
    }
    return readBody();
}

HttpRequestReader::State HttpRequestReader::startNext()
{
    if (m_state != State::Complete)
        return m_state;
    m_state = State::Reading;
    m_headDone = false;
    m_scannedTo = 0;
    m_bodyLength = 0;
    m_request = {};
    // An empty feed parses what is already buffered, so a request sent ahead can be Complete here
    // without another read.
    return feed({});
}

HttpRequestReader::State HttpRequestReader::refuse(int status)
{
    m_refusalStatus = status;
    m_buffer.clear();
    return m_state = State::Refused;
}

HttpRequestReader::State HttpRequestReader::readHead()
{
    // Scan only what is new (and the three bytes before it, where a terminator may start).
    const qsizetype end = m_buffer.indexOf("\r\n\r\n", qMax<qsizetype>(0, m_scannedTo - 3));
    if (end < 0) {
        // With 100 bytes ending in "\r\n\r", the next scan starts at 97 and finds the terminator
        // once "\n" arrives.
        m_scannedTo = m_buffer.size();
        return m_buffer.size() > m_limits.maxHeadBytes ? refuse(431) : m_state;
    }
    if (end + 4 > m_limits.maxHeadBytes)
        return refuse(431);

    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    m_buffer.remove(0, end + 4);
    m_headDone = true;

    // The head was cut before its closing "\r\n\r\n", so the last line has no '\r' while earlier
    // ones normally do; hence the '\r' is chopped only where present.
    const QList<QByteArray> requestLine = lines.first().chopped(lines.first().endsWith('\r') ? 1 : 0).split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine.at(0)) || !requestLine.at(1).startsWith('/')
        || (requestLine.at(2) != "HTTP/1.1" && requestLine.at(2) != "HTTP/1.0"))
        return refuse(400);
    m_request.method = requestLine.at(0);
    const QByteArray &target = requestLine.at(1);
    const qsizetype query = target.indexOf('?');
    m_request.path = query < 0 ? target : target.left(query);

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // A line without a name, or a folded continuation line, is not a header we read.
        if (colon <= 0 || !isToken(line.left(colon)))
            return refuse(400);
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Equal repeats of Content-Length pass; differing ones would leave the end of the body
        // ambiguous. For other names the last value replaces earlier ones.
        if (m_request.headers.contains(name) && name == "content-length"
            && m_request.headers.value(name) != value)
            return refuse(400);
        m_request.headers.insert(name, value);
    }

    const QByteArray connection = m_request.header("connection").toLower();
    m_request.keepAlive = requestLine.at(2) == "HTTP/1.1" ? !hasToken(connection, "close")
                                                          : hasToken(connection, "keep-alive");

    // Tested before Content-Length, so a request with both headers gets 501 and its body is never
    // measured by the length.
    if (m_request.headers.contains("transfer-encoding"))
        return refuse(501);
    if (m_request.headers.contains("content-length")) {
        const std::optional<qint64> length = contentLength(m_request.header("content-length"));
        if (!length)
            return refuse(400);
        if (*length > m_limits.maxBodyBytes)
            return refuse(413);
        m_bodyLength = *length;
    }
    return m_state;
}

HttpRequestReader::State HttpRequestReader::readBody()
{
    // Without a Content-Length m_bodyLength is 0, so the request completes in the same feed() as
    // its head.
    if (m_buffer.size() < m_bodyLength)
        return m_state;
    m_request.body = m_buffer.left(m_bodyLength);
    m_buffer.remove(0, m_bodyLength);
    return m_state = State::Complete;
}

} // namespace server
