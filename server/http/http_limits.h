#pragma once

#include <QtGlobal>

namespace server {

// What one connection may cost the server. A connection carries one request after another
// (keep-alive) unless its client asks to close; each request has its own head, body and time
// limits, and a connection waits only so long between them.
struct HttpLimits
{
    // The request line and the headers together; beyond it the answer is 431.
    qsizetype maxHeadBytes = 16 * 1024;
    // A request body; envelopes are a few hundred bytes, the longest texts a few KiB.
    // Beyond it the answer is 413, before the body is read.
    qsizetype maxBodyBytes = 64 * 1024;
    // From accepting a connection (the TLS handshake included), or from the first byte of a
    // later request, to having the whole request. A connection that sends too slowly, or
    // nothing, is closed then.
    int requestTimeLimitMs = 15'000;
    // Connections open at once. Past it, a new connection takes the place of one that is not
    // in use (idle between requests, else one stuck in its TLS handshake for a while); when
    // every connection is in use, new ones wait in the listen queue until one closes.
    int maxConnections = 1024;
    // How long a connection may stay idle after an answer before it is closed.
    int idleTimeLimitMs = 30'000;
    // Requests one connection carries; the last answer closes it. Clients then connect
    // anew, which spreads them again over the instances behind a balancer (one that was
    // restarted gets its share back).
    int maxRequestsPerConnection = 100;
};

} // namespace server
