/*
 * Parses a balancer's text header from the bytes received so far, without consuming them. While
 * read() reports Incomplete it can be called again with a longer run of bytes; it reports
 * Malformed as soon as they can no longer become a header. On Complete, length tells how many
 * bytes come before the client's own data.
 */
#include "server/http/proxy_header.h"

#include <QList>

namespace server {

namespace {

constexpr QByteArrayView signature = "PROXY ";

ProxyHeader malformed()
{
    return {ProxyHeader::State::Malformed, 0, {}};
}

// An address of the protocol's family written as the protocol writes it, with nothing
// around it.
bool isAddress(QByteArrayView text, QAbstractSocket::NetworkLayerProtocol family,
               QHostAddress *address = nullptr)
{
    QHostAddress parsed;
    if (!parsed.setAddress(QString::fromLatin1(text)) || parsed.protocol() != family
        || !parsed.scopeId().isEmpty())
        return false;
    if (address)
        *address = parsed;
    return true;
}

bool isPort(QByteArrayView text)
{
    bool ok = false;
    // toUInt fails on an empty field, so front() is reached only with text. "0" and "65535" pass,
    // "080" and "65536" do not.
    const uint port = text.toByteArray().toUInt(&ok);
    // Decimal digits only, without leading zeros.
    return ok && port <= 65535 && !text.startsWith('+') && (text.size() == 1 || text.front() != '0');
}

} // namespace

ProxyHeader ProxyHeader::read(QByteArrayView bytes)
{
    // Fewer than six bytes are compared as far as they go: "PRO" may still become a header, while
    // "GET" is refused at once.
    const QByteArrayView start = bytes.first(std::min(bytes.size(), signature.size()));
    if (!signature.startsWith(start))
        return malformed();
    const qsizetype end = bytes.first(std::min(bytes.size(), maxBytes)).indexOf("\r\n");
    // Once 107 bytes hold no CRLF, more bytes cannot help, so waiting ends here.
    if (end < 0)
        return bytes.size() >= maxBytes ? malformed() : ProxyHeader{};

    const QList<QByteArray> fields = bytes.first(end).toByteArray().split(' ');
    const qsizetype length = end + 2;
    if (fields.size() >= 2 && fields.at(1) == "UNKNOWN")
        return {State::Complete, length, {}};
    if (fields.size() != 6)
        return malformed();
    const QAbstractSocket::NetworkLayerProtocol family =
        fields.at(1) == "TCP4" ? QAbstractSocket::IPv4Protocol
        : fields.at(1) == "TCP6" ? QAbstractSocket::IPv6Protocol
                                 : QAbstractSocket::UnknownNetworkLayerProtocol;
    QHostAddress source;
    if (family == QAbstractSocket::UnknownNetworkLayerProtocol
        || !isAddress(fields.at(2), family, &source) || !isAddress(fields.at(3), family)
        || !isPort(fields.at(4)) || !isPort(fields.at(5)))
        return malformed();
    return {State::Complete, length, source};
}

} // namespace server
