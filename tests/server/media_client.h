#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// One HTTP/1.1 GET over TLS as the tests need it: the request path is sent exactly as
// given (no normalising of "..", no re-encoding), extra headers such as Range are added,
// and the answer is read until its Content-Length is complete, the peer closes, or the
// time limit passes. The peer is verified against caFile; TLS errors are never ignored.
struct MediaReply
{
    int status = 0; // 0: no status line arrived
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    bool complete = false; // the whole announced body arrived

    QByteArray header(const char *name) const { return headers.value(QByteArray(name)); }
};

MediaReply fetchMedia(const QUrl &origin, const QByteArray &rawPath, const QString &caFile,
                      const QList<QPair<QByteArray, QByteArray>> &extraHeaders = {},
                      int limitMs = 20'000);

// The path of an absolute URL as sent on the wire.
QByteArray wirePath(const QString &url);
