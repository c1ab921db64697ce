#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// The certificates made by scripts/make-certs for the test run (VELTRANO_TEST_PKI).
namespace TestPki {
QString dir();
QString caFile();                 // the CA the client is told to trust
QSslCertificate serverCertificate(); // signed by caFile(), for 127.0.0.1 and localhost
QSslKey serverKey();
QSslCertificate untrustedServerCertificate(); // signed by an unrelated CA
QSslKey untrustedServerKey();
// Signed by caFile() for 127.0.0.1 and also for a host beyond loopback, which the CA's name
// constraints forbid: no client may accept it.
QSslCertificate outsideServerCertificate();
QSslKey outsideServerKey();
} // namespace TestPki
