/*
 * Serves the files of one folder over HTTP/1.1 on a loopback port, with TLS when a certificate and
 * key are given. Each connection gets a socket whose incoming bytes go to serveRequests(), which
 * cuts them into request heads and writes what answer() returns for each. An incomplete head is
 * kept as a property of the socket until more bytes arrive.
 */
#include "support/media_file_server.h"

#include "support/test_pki.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSslSocket>

namespace {

// The name must be passed in lower case, since only the received name is lowered. Trimming also
// removes the '\r' left by splitting at '\n'. A missing header gives an empty array.
QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Each line in extra must bring its own line ending; the final one here closes the head.
QByteArray statusHead(int status, const char *reason, qint64 length, const QByteArray &extra = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n" + extra + "\r\n";
}

} // namespace

// The folder is made canonical because answer() compares it with canonical file paths; one reached
// through a symlink would otherwise match nothing.
MediaFileServer::MediaFileServer(QString folder, std::optional<Tls> tls, QObject *parent)
    : QTcpServer(parent), m_folder(QDir(folder).canonicalPath()), m_tls(std::move(tls))
{
}

bool MediaFileServer::start()
{
    // Port 0 lets the system pick a free port. url() reads the port from the listening server, so
    // start() must come first.
    return listen(QHostAddress::LocalHost, 0);
}

QUrl MediaFileServer::url(const QString &relativePath) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/%3")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(serverPort())
                    .arg(relativePath));
}

MediaFileServer::Tls MediaFileServer::trustedTls()
{
    return {TestPki::serverCertificate(), TestPki::serverKey()};
}

MediaFileServer::Tls MediaFileServer::untrustedTls()
{
    return {TestPki::untrustedServerCertificate(), TestPki::untrustedServerKey()};
}

MediaFileServer::Tls MediaFileServer::outsideTls()
{
    return {TestPki::outsideServerCertificate(), TestPki::outsideServerKey()};
}

void MediaFileServer::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serveRequests(socket); });
    if (auto *tls = qobject_cast<QSslSocket *>(socket)) {
        // The certificate and key must be in place before the handshake starts below.
        tls->setLocalCertificate(m_tls->certificate);
        tls->setPrivateKey(m_tls->key);
        // A client that refuses the certificate aborts the handshake; nothing else to do.
        connect(tls, &QSslSocket::sslErrors, tls, [tls] { tls->abort(); });
        tls->startServerEncryption();
    }
}

// Answers every complete request that has arrived, in order, on one connection.
void MediaFileServer::serveRequests(QTcpSocket *socket)
{
    QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
    for (qsizetype end; (end = pending.indexOf("\r\n\r\n")) >= 0;) {
        const QByteArray head = pending.left(end);
        pending.remove(0, end + 4);
        ++m_requestCount;
        socket->write(answer(head));
        // Bytes already written are still sent before the socket closes, but further requests in
        // pending are dropped.
        if (headerValue(head, "connection").toLower() == "close") {
            socket->disconnectFromHost();
            return;
        }
    }
    socket->setProperty("pending", pending);
}

QByteArray MediaFileServer::answer(const QByteArray &head)
{
    // value() gives an empty array for a missing part, so a malformed request line ends in a 404
    // rather than an out-of-range access.
    const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
    const QByteArray method = requestLine.value(0);
    const QString path = QUrl::fromPercentEncoding(requestLine.value(1).split('?').front());
    // Resolves ".." and symlinks, and is empty for a missing file. The slash added in the prefix
    // test below keeps a sibling such as /media-old from matching /media.
    const QString file = QFileInfo(m_folder + path).canonicalFilePath();
    QFile content(file);
    if ((method != "GET" && method != "HEAD") || file.isEmpty()
        || !file.startsWith(m_folder + QLatin1Char('/')) || !content.open(QIODevice::ReadOnly))
        return statusHead(404, "Not Found", 0);

    const qint64 size = content.size();
    qint64 first = 0, last = size - 1;
    int status = 200;
    QByteArray extra = "Accept-Ranges: bytes\r\n";
    static const QRegularExpression rangeForm(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    const QRegularExpressionMatch range = rangeForm.match(QString::fromLatin1(headerValue(head, "range")));
    // For a file of 1000 bytes, bytes=200-299 sends 100 bytes, bytes=900-5000 is cut to 900-999,
    // and bytes=1000- gets a 416. Forms that do not match, such as bytes=-500 or several ranges,
    // get the whole file with status 200.
    if (range.hasMatch()) {
        first = range.captured(1).toLongLong();
        if (!range.captured(2).isEmpty())
            last = qMin(last, range.captured(2).toLongLong());
        if (first >= size || first > last)
            return statusHead(416, "Range Not Satisfiable", 0,
                              "Content-Range: bytes */" + QByteArray::number(size) + "\r\n");
        status = 206;
        extra += "Content-Range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last)
            + '/' + QByteArray::number(size) + "\r\n";
    }
    // Both ends are inclusive, hence the + 1. An empty file has last at -1, which gives length 0.
    const qint64 length = last - first + 1;
    QByteArray response = statusHead(status, status == 206 ? "Partial Content" : "OK", length, extra);
    // HEAD gets the same head, including the length of the body it leaves out.
    if (method == "GET") {
        content.seek(first);
        response += content.read(length);
    }
    return response;
}
