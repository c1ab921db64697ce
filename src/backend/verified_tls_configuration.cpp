#include "backend/verified_tls_configuration.h"

#include "backend/backend_logging.h"

#include <QSslCertificate>

QSslConfiguration verifiedTlsConfiguration(const QString &extraCaFile)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCaFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(extraCaFile);
        if (extra.isEmpty())
            qCWarning(lcTls) << "no CA certificate in" << extraCaFile;
        // The explicit system list keeps the system store trusted next to the extra CA.
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    }
    return tls;
}
