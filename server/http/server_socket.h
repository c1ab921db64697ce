#pragma once

#include <QSslSocket>

namespace server {

// An accepted connection's socket that can hand over what came before its TLS handshake
// exactly: QIODevice::read fills a buffer of its own ahead of what it returns, where the
// handshake never looks, so the client's TLS hello sent right behind a balancer's header
// would be lost to it.
class ServerSocket : public QSslSocket
{
    Q_OBJECT

public:
    using QSslSocket::QSslSocket;

    // Reads exactly bytes (all of them already received) while still unencrypted; what
    // follows stays in the socket for the handshake.
    QByteArray takeUnencrypted(qint64 bytes);
};

} // namespace server
