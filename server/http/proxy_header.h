#pragma once

#include <QByteArrayView>
#include <QHostAddress>

namespace server {

// The PROXY protocol header (version 1, text) that a TCP balancer such as HAProxy
// ("send-proxy") writes on each connection it passes on, before anything of the client's:
// "PROXY TCP4 SOURCE DESTINATION SOURCE-PORT DESTINATION-PORT\r\n" (TCP6 alike), or
// "PROXY UNKNOWN...\r\n" when it cannot say. The balancer passes TLS through untouched, so
// this is the only way the server learns the client's address behind it.
struct ProxyHeader
{
    // The longest header the protocol allows, CRLF included.
    static constexpr qsizetype maxBytes = 107;

    enum class State {
        Incomplete, // more bytes needed
        Complete,   // length and source hold
        Malformed,  // not a header: the connection is not the balancer's
    };

    State state = State::Incomplete;
    qsizetype length = 0; // the header's bytes, CRLF included
    QHostAddress source;  // the client; null for UNKNOWN

    // Reads the header at the start of bytes (what has arrived of the connection so far).
    static ProxyHeader read(QByteArrayView bytes);
};

} // namespace server
