#include "backend/verified_tls_configuration.h"
#include "support/async_test.h"
#include "support/test_pki.h"

#include <QSslCertificate>
#include <QtTest>

class VerifiedTlsConfigurationTest : public QObject
{
    Q_OBJECT

private slots:
    // The first callers of the process wait together for the one read of the system store
    // (the client's first exchanges start at once): every one of them gets the configuration,
    // the blocking form too, trusting the system store and the extra CA.
    void callersWaitingAtOnceAllGetTheStore()
    {
        const QString caFile = TestPki::caFile();
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile);
        QVERIFY(!extra.isEmpty());
        std::vector<QCoro::Task<QSslConfiguration>> waiting;
        for (int caller = 0; caller < 4; ++caller)
            waiting.push_back(verifiedTlsConfiguration(caFile));
        const QSslConfiguration blocking = verifiedTlsConfigurationBlocking(caFile);
        for (QCoro::Task<QSslConfiguration> &task : waiting) {
            const QSslConfiguration tls = awaitTask(std::move(task));
            QCOMPARE(tls.peerVerifyMode(), QSslSocket::VerifyPeer);
            QCOMPARE(tls.caCertificates(), blocking.caCertificates());
        }
        const QList<QSslCertificate> trusted = blocking.caCertificates();
        QVERIFY(trusted.contains(extra.first()));
        QVERIFY2(trusted.size() > extra.size(), "the system store stays trusted");
    }

    void withoutExtraCaVerifiesAgainstTheSystemStore()
    {
        const QSslConfiguration tls = awaitTask(verifiedTlsConfiguration(QString()));
        QCOMPARE(tls.peerVerifyMode(), QSslSocket::VerifyPeer);
    }
};

QTEST_GUILESS_MAIN(VerifiedTlsConfigurationTest)
#include "tst_verified_tls_configuration.moc"
