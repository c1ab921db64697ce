/*
 * Accepts loopback connections and answers each one from the next script in a queue.
 * incomingConnection() takes the script, waits out its handshake delay and starts TLS with the
 * chosen certificate; serve() then collects one request and play() sends the answer chunk by
 * chunk. The steps after accepting run from timers and signals, so the server's thread must keep
 * its event loop running for them to happen. The lambdas hold their own copies of the script,
 * which therefore outlives the call that took it from the queue.
 */
#include "backend/scripted_tls_server.h"

#include "support/test_pki.h"

#include <QSslSocket>
#include <QTimer>

#include <memory>

namespace {

// Finds the length by a case-insensitive header name. Splitting at line feeds leaves a carriage
// return on each line, which trimmed() removes; a missing or unreadable value gives 0, meaning no
// body.
qsizetype contentLength(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            return line.mid(colon + 1).trimmed().toLongLong();
    }
    return 0;
}

} // namespace

ScriptedTlsServer::ScriptedTlsServer(QObject *parent)
    : QTcpServer(parent)
{
    // receivedAtMs counts from here, the construction, not from start().
    m_clock.start();
}

ScriptedTlsServer::~ScriptedTlsServer()
{
    // Descriptors still waiting for their delay have no socket yet, so each is wrapped in one just
    // to close it.
    for (const qintptr descriptor : std::as_const(m_heldDescriptors)) {
        QTcpSocket held;
        held.setSocketDescriptor(descriptor);
        held.abort();
    }
}

bool ScriptedTlsServer::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

QUrl ScriptedTlsServer::endpoint() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1/backendCore").arg(serverPort()));
}

void ScriptedTlsServer::addScript(Script script)
{
    m_scripts.append(std::move(script));
}

void ScriptedTlsServer::addAnswer(const QByteArray &answer)
{
    Script script;
    script.answer = {{0, answer}};
    addScript(std::move(script));
}

QByteArray ScriptedTlsServer::responseHead(int status, int contentLength)
{
    return QByteArray("HTTP/1.1 ") + QByteArray::number(status)
        + " Scripted\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(contentLength) + "\r\nConnection: close\r\n\r\n";
}

QByteArray ScriptedTlsServer::response(int status, const QByteArray &body)
{
    return responseHead(status, int(body.size())) + body;
}

void ScriptedTlsServer::incomingConnection(qintptr descriptor)
{
    ++m_connectionCount;
    if (m_scripts.isEmpty()) {
        QTcpSocket refused;
        refused.setSocketDescriptor(descriptor);
        refused.abort();
        return;
    }
    // Taken at accept time, so scripts follow the order of connections even when their delays
    // differ.
    const Script script = m_scripts.takeFirst();
    if (script.peer == Peer::PlainTcp) {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
        return;
    }
    // The connection is taken over only after the delay: until then the client's first TLS
    // message waits in the kernel, unanswered.
    m_heldDescriptors.append(descriptor);
    QTimer::singleShot(script.handshakeDelayMs, this, [this, descriptor, script] {
        m_heldDescriptors.removeOne(descriptor);
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        switch (script.peer) {
        case Peer::Untrusted:
            socket->setLocalCertificate(TestPki::untrustedServerCertificate());
            socket->setPrivateKey(TestPki::untrustedServerKey());
            break;
        case Peer::Outside:
            socket->setLocalCertificate(TestPki::outsideServerCertificate());
            socket->setPrivateKey(TestPki::outsideServerKey());
            break;
        default:
            socket->setLocalCertificate(TestPki::serverCertificate());
            socket->setPrivateKey(TestPki::serverKey());
        }
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        serve(socket, script);
        socket->startServerEncryption();
    });
}

// Reads one request (head and Content-Length body), records it and plays the answer.
void ScriptedTlsServer::serve(QTcpSocket *socket, const Script &script)
{
    // Shared because the lambda runs once per arrival and its own captures are const.
    auto buffer = std::make_shared<QByteArray>();
    auto received = std::make_shared<bool>(false);
    connect(socket, &QIODevice::readyRead, socket, [=, this] {
        buffer->append(socket->readAll());
        const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
        if (*received || headEnd < 0)
            return;
        const QByteArray head = buffer->left(headEnd);
        const qsizetype length = contentLength(head);
        // With a 100-byte head and Content-Length 20, nothing happens until 124 bytes are in.
        if (buffer->size() < headEnd + 4 + length)
            return;
        *received = true;
        m_requests.append({head, buffer->mid(headEnd + 4, length), m_clock.elapsed()});
        play(socket, script, 0);
    });
}

void ScriptedTlsServer::play(QTcpSocket *socket, const Script &script, int chunk)
{
    // Past the last chunk; an empty script.answer lands here at once, so closeAfterAnswer alone
    // decides between a close and a stall.
    if (chunk == script.answer.size()) {
        if (script.closeAfterAnswer)
            socket->disconnectFromHost();
        return;
    }
    // The socket is the timer's context, so a client that disconnects early cancels the chunks
    // left.
    QTimer::singleShot(script.answer[chunk].delayMs, socket, [=, this] {
        socket->write(script.answer[chunk].bytes);
        play(socket, script, chunk + 1);
    });
}
