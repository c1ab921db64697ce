#include "server/http/server_socket.h"

namespace server {

QByteArray ServerSocket::takeUnencrypted(qint64 bytes)
{
    Q_ASSERT(mode() == UnencryptedMode);
    QByteArray taken(bytes, Qt::Uninitialized);
    // Unencrypted, QSslSocket::readData reads straight from the connection, taking only
    // what it is asked for.
    const qint64 read = readData(taken.data(), bytes);
    taken.resize(std::max<qint64>(read, 0));
    return taken;
}

} // namespace server
