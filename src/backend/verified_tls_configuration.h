#pragma once

#include <QFuture>
#include <QSslConfiguration>
#include <QString>

// The TLS settings of every connection the client makes: the peer is always verified, against
// the system store plus, when `extraCaFile` is non-empty, the CA certificates in that file
// (the build setting that lets a development build trust its private CA).
//
// Reading the system store takes a few hundred milliseconds on a loaded machine: it is read
// once per process, on a worker thread, when the first connection asks for it, so that no
// thread that draws waits for it. Callers await the result (or block, off the GUI thread).
QFuture<QSslConfiguration> verifiedTlsConfiguration(const QString &extraCaFile);
