#pragma once

#include <QCoroTask>
#include <QSslConfiguration>
#include <QString>

// The TLS settings of every connection the client makes: the peer is always verified, against
// the system store plus, when `extraCaFile` is non-empty, the CA certificates in that file
// (the build setting that lets a development build trust its private CA).
//
// Reading the system store takes a few hundred milliseconds on a loaded machine: it is read
// once per process, on a worker thread, when the first connection asks for it, so that no
// thread that draws waits for it.
QCoro::Task<QSslConfiguration> verifiedTlsConfiguration(QString extraCaFile);

// The same, waiting for the store on the calling thread: only for threads that do not draw.
QSslConfiguration verifiedTlsConfigurationBlocking(const QString &extraCaFile);
