#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

// The network access of the QML engine, which loads pictures from the backend (lesson
// covers). Its managers verify TLS against the system store plus the build's CA, like every
// other request of the client; they fetch https addresses only, follow no redirect, and
// give up on a picture after `timeLimitMs` or beyond `sizeCap` bytes.
class PictureNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    static constexpr int timeLimitMs = 15000;
    static constexpr qint64 sizeCap = 4 * 1024 * 1024;

    explicit PictureNetworkFactory(QString extraCaFile);

    // Called by the QML engine, possibly on its loader threads.
    QNetworkAccessManager *create(QObject *parent) override;

private:
    const QString m_extraCaFile;
};
