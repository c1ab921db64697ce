#pragma once

#include <QtGlobal>

namespace server {

// What one connection may cost the server. Every connection answers one request and closes
// (the clients send Connection: close), so these bound a connection's whole life.
struct HttpLimits
{
    // The request line and the headers together; beyond it the answer is 431.
    qsizetype maxHeadBytes = 16 * 1024;
    // A request body; envelopes are a few hundred bytes, the longest texts a few KiB.
    // Beyond it the answer is 413, before the body is read.
    qsizetype maxBodyBytes = 64 * 1024;
    // From accepting a connection to having its whole request: the TLS handshake, the head
    // and the body. A connection that sends too slowly, or nothing, is closed then.
    int requestTimeLimitMs = 15'000;
    // Connections open at once. A new connection past it closes the one that has waited
    // longest for its request (else the one idle longest), so that connections that never
    // finish a handshake cannot keep new clients out.
    int maxConnections = 128;
};

} // namespace server
