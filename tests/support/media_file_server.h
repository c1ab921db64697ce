#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <optional>

// A loopback HTTP/1.1 file server for engine tests: GET and HEAD of the files below one
// folder, byte ranges (mpv seeks MP4 over HTTP with them), persistent connections (HLS
// reuses one for its segments) and 404 for anything missing. Served over TLS with the given
// certificate, or as plain HTTP without one.
class MediaFileServer : public QTcpServer
{
    Q_OBJECT
public:
    struct Tls
    {
        QSslCertificate certificate;
        QSslKey key;
    };

    explicit MediaFileServer(QString folder, std::optional<Tls> tls = std::nullopt,
                             QObject *parent = nullptr);

    // Listens on a free loopback port; false when that fails.
    bool start();
    // The address of a file below the folder ("hls/index.m3u8").
    QUrl url(const QString &relativePath) const;
    // Requests answered so far (a refused handshake sends none).
    int requestCount() const { return m_requestCount; }

    // The test PKI's certificate for 127.0.0.1, trusted through TestPki::caFile().
    static Tls trustedTls();
    // A certificate for 127.0.0.1 signed by a CA nobody trusts.
    static Tls untrustedTls();
    // The test CA's certificate for 127.0.0.1 that also names a host its CA may not vouch for.
    static Tls outsideTls();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serveRequests(QTcpSocket *socket);
    QByteArray answer(const QByteArray &head);

    QString m_folder;
    std::optional<Tls> m_tls;
    int m_requestCount = 0;
};
