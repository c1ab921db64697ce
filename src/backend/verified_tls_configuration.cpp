#include "backend/verified_tls_configuration.h"

#include "backend/backend_logging.h"

#include <QCoroFuture>
#include <QMutex>
#include <QSslCertificate>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

namespace {

// Shared by every caller and awaited, never continued with then(): a future keeps only one
// continuation, so callers waiting at the same time would lose theirs.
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

QSslConfiguration trusting(const QList<QSslCertificate> &system, const QString &extraCaFile)
{
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(extraCaFile);
    if (extra.isEmpty())
        qCWarning(lcTls) << "no CA certificate in" << extraCaFile;
    // The explicit system list keeps the system store trusted next to the extra CA.
    QSslConfiguration tls = verifyingPeers();
    tls.setCaCertificates(system + extra);
    return tls;
}

} // namespace

QCoro::Task<QSslConfiguration> verifiedTlsConfiguration(QString extraCaFile)
{
    // Without an extra CA the default configuration loads system certificates on demand.
    if (extraCaFile.isEmpty())
        co_return verifyingPeers();
    const QList<QSslCertificate> system = co_await systemStore();
    co_return trusting(system, extraCaFile);
}

QSslConfiguration verifiedTlsConfigurationBlocking(const QString &extraCaFile)
{
    if (extraCaFile.isEmpty())
        return verifyingPeers();
    return trusting(systemStore().result(), extraCaFile);
}
