/*
 * Fetches one path over TLS with a hand-written HTTP/1.1 request, so the path goes out exactly as
 * given. The reply is read into one buffer: takeHead cuts status and headers off its front, and
 * what remains is the body. A single deadline covers both the handshake and the reading.
 */
#include "media_client.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslSocket>

namespace {

// Splits "status line\r\nName: value\r\n...\r\n\r\n" off the front of buffer.
bool takeHead(QByteArray &buffer, MediaReply &reply)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.remove(0, end + 4);
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    reply.status = statusLine.size() > 1 ? statusLine.at(1).toInt() : 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            reply.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                 lines.at(i).mid(colon + 1).trimmed());
    }
    return true;
}

} // namespace

QByteArray wirePath(const QString &url)
{
    // Keeps the percent-encoding of the path and drops host and query.
    return QUrl(url).path(QUrl::FullyEncoded).toUtf8();
}

MediaReply fetchMedia(const QUrl &origin, const QByteArray &rawPath, const QString &caFile,
                      const QList<QPair<QByteArray, QByteArray>> &extraHeaders, int limitMs)
{
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(caFile);
    socket.setSslConfiguration(tls);
    const QDeadlineTimer deadline(limitMs);
    socket.connectToHostEncrypted(origin.host(), quint16(origin.port()));
    MediaReply reply;
    if (!socket.waitForEncrypted(int(deadline.remainingTime())))
        return reply;

    QByteArray request = "GET " + rawPath + " HTTP/1.1\r\nHost: " + origin.host().toUtf8() + ':'
        + QByteArray::number(origin.port()) + "\r\nConnection: close\r\n";
    for (const auto &[name, value] : extraHeaders)
        request += name + ": " + value + "\r\n";
    socket.write(request + "\r\n");

    QByteArray buffer;
    bool haveHead = false;
    qint64 expected = -1;
    while (!deadline.hasExpired()) {
        buffer += socket.readAll();
        if (!haveHead && (haveHead = takeHead(buffer, reply)))
            expected = reply.header("content-length").toLongLong();
        if (haveHead && buffer.size() >= expected)
            break;
        // A closed connection ends the loop only once its last bytes have been read.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        // At least 1 ms, as a negative time would make Qt wait without limit.
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    reply.body = buffer;
    reply.complete = haveHead && expected >= 0 && buffer.size() == expected;
    return reply;
}
