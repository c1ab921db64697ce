/*
 * Reads the test certificates and keys from the folder that VELTRANO_TEST_PKI names, afresh on
 * each call. An unset variable or an unreadable file ends the test program through qFatal, so
 * callers get no error to check.
 */
#include "support/test_pki.h"

#include <QFile>
#include <QtTest>

namespace {

QByteArray readPkiFile(const QString &name)
{
    QFile file(TestPki::dir() + "/" + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("test PKI file %s is missing; run the make-test-pki fixture", qPrintable(name));
    return file.readAll();
}

} // namespace

QString TestPki::dir()
{
    const QString fromEnv = qEnvironmentVariable("VELTRANO_TEST_PKI");
    if (fromEnv.isEmpty())
        qFatal("VELTRANO_TEST_PKI is not set");
    return fromEnv;
}

QString TestPki::caFile() { return dir() + "/ca.pem"; }
QSslCertificate TestPki::serverCertificate() { return QSslCertificate(readPkiFile("server.pem")); }
// The algorithm has to match the file: Qt gives a null key, not an error, when the PEM text holds
// no RSA key.
QSslKey TestPki::serverKey() { return QSslKey(readPkiFile("server.key"), QSsl::Rsa); }
QSslCertificate TestPki::untrustedServerCertificate()
{
    return QSslCertificate(readPkiFile("untrusted-server.pem"));
}
QSslKey TestPki::untrustedServerKey() { return QSslKey(readPkiFile("untrusted-server.key"), QSsl::Rsa); }
QSslCertificate TestPki::outsideServerCertificate() { return QSslCertificate(readPkiFile("outside-server.pem")); }
QSslKey TestPki::outsideServerKey() { return QSslKey(readPkiFile("outside-server.key"), QSsl::Rsa); }
