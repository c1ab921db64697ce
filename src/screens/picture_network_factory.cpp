/*
 * Gives the QML engine network managers that are limited to fetching pictures. The factory builds
 * the TLS configuration and hands it to a new manager, which filters each request, applies that
 * configuration and watches the size of the reply.
 */
#include "screens/picture_network_factory.h"

#include "backend/verified_tls_configuration.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

class PictureNetworkAccess : public QNetworkAccessManager
{
public:
    PictureNetworkAccess(QSslConfiguration tls, QObject *parent)
        : QNetworkAccessManager(parent), m_tls(std::move(tls))
    {
        // Without this Qt would follow redirects itself, and the new address would not pass
        // through the check in createRequest().
        setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        setTransferTimeout(PictureNetworkFactory::timeLimitMs);
    }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        // Anything but a picture fetched over https with a host fails at once.
        const QUrl url = request.url();
        const bool allowed = op == GetOperation && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
        // A refused request goes on with an empty address, so the caller still gets a reply object
        // that reports an error, as Qt's contract expects.
        QNetworkRequest checked(allowed ? url : QUrl());
        if (allowed) {
            checked = request;
            checked.setSslConfiguration(m_tls);
        }
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, checked, data);
        // `total` is -1 while the length is unknown, so the bytes received are checked as well. A
        // declared length above 4194304 bytes stops the download at the first progress report;
        // exactly that size passes.
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
            if (received > PictureNetworkFactory::sizeCap || total > PictureNetworkFactory::sizeCap)
                reply->abort();
        });
        return reply;
    }

private:
    QSslConfiguration m_tls;
};

} // namespace

PictureNetworkFactory::PictureNetworkFactory(QString extraCaFile)
    : m_extraCaFile(std::move(extraCaFile))
{
}

QNetworkAccessManager *PictureNetworkFactory::create(QObject *parent)
{
    // Pictures load after sign-in, by when the system store has long been read.
    return new PictureNetworkAccess(verifiedTlsConfigurationBlocking(m_extraCaFile), parent);
}
