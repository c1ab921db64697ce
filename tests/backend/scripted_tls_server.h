#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QTcpServer>
#include <QUrl>

// A loopback HTTPS endpoint that plays one script per accepted connection, so that tests
// can make the peer slow, silent, broken or untrusted at a chosen step of the exchange.
class ScriptedTlsServer : public QTcpServer
{
    Q_OBJECT
public:
    enum class Peer {
        Trusted,   // certificate signed by the test CA the client trusts
        Untrusted, // certificate signed by an unrelated CA
        Outside,   // the test CA's certificate that also names a host beyond loopback
        PlainTcp,  // accepts TCP and never starts TLS
    };
    struct Chunk
    {
        int delayMs = 0; // after the previous chunk (the first: after the whole request)
        QByteArray bytes;
    };
    struct Script
    {
        Peer peer = Peer::Trusted;
        int handshakeDelayMs = 0; // the connection is taken up only after this delay
        QList<Chunk> answer; // empty: no answer at all
        bool closeAfterAnswer = true; // false: hold the connection open (a stall)
    };
    struct Request
    {
        QByteArray head; // request line and headers
        QByteArray body;
        qint64 receivedAtMs = 0; // when the whole request had arrived, since the server started
    };

    explicit ScriptedTlsServer(QObject *parent = nullptr);
    ~ScriptedTlsServer() override;

    // Listens on a free loopback port; false when that fails.
    bool start();
    QUrl endpoint() const;

    // Scripts are used in order, one per connection; a connection beyond them is closed at once.
    void addScript(Script script);
    void addAnswer(const QByteArray &answer);

    int connectionCount() const { return m_connectionCount; }
    const QList<Request> &requests() const { return m_requests; }

    // A complete HTTP/1.1 response with Content-Length and "Connection: close".
    static QByteArray response(int status, const QByteArray &body = {});
    // Only the status line and headers; Content-Length announces `contentLength` bytes.
    static QByteArray responseHead(int status, int contentLength);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QTcpSocket *socket, const Script &script);
    void play(QTcpSocket *socket, const Script &script, int chunk);

    QList<Script> m_scripts;
    QList<qintptr> m_heldDescriptors; // accepted, waiting for their handshake delay
    QList<Request> m_requests;
    int m_connectionCount = 0;
    QElapsedTimer m_clock;
};
