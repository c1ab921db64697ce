#include "backend/verified_tls_configuration.h"

#include <QLoggingCategory>
#include <QSslCertificate>

Q_LOGGING_CATEGORY(lcVerifiedTls, "veltrano.backend.tls")

QSslConfiguration verifiedTlsConfiguration(const QString &extraCaFile)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCaFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(extraCaFile);
        if (extra.isEmpty())
            qCWarning(lcVerifiedTls) << "no CA certificate in" << extraCaFile;
        // The explicit system list keeps the system store trusted next to the extra CA.
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    }
    return tls;
}
