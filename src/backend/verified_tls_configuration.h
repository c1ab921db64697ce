#pragma once

#include <QSslConfiguration>
#include <QString>

// The TLS settings of every connection the client makes: the peer is always verified, against
// the system store plus, when `extraCaFile` is non-empty, the CA certificates in that file
// (the build setting that lets a development build trust its private CA).
QSslConfiguration verifiedTlsConfiguration(const QString &extraCaFile);
