#include "backend/verified_tls_configuration.h"

#include "backend/backend_logging.h"

#include <QMutex>
#include <QSslCertificate>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

namespace {

QFuture<QList<QSslCertificate>> systemStore()
{
    static QMutex mutex;
    static std::optional<QFuture<QList<QSslCertificate>>> store;
    const QMutexLocker lock(&mutex);
    if (!store)
        store = QtConcurrent::run(&QSslConfiguration::systemCaCertificates);
    return *store;
}

QSslConfiguration verifyingPeers()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return tls;
}

} // namespace

QFuture<QSslConfiguration> verifiedTlsConfiguration(const QString &extraCaFile)
{
    // Without an extra CA the default configuration loads system certificates on demand.
    if (extraCaFile.isEmpty())
        return QtFuture::makeReadyFuture(verifyingPeers());
    return systemStore().then([extraCaFile](const QList<QSslCertificate> &system) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(extraCaFile);
        if (extra.isEmpty())
            qCWarning(lcTls) << "no CA certificate in" << extraCaFile;
        // The explicit system list keeps the system store trusted next to the extra CA.
        QSslConfiguration tls = verifyingPeers();
        tls.setCaCertificates(system + extra);
        return tls;
    });
}
