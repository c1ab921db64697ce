#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class Clock;

// Signs and checks media links. A link carries its expiry and signature in the path,
// /media/<expiresAtSec>/<signature>/<lesson folder>/<file>, and the signature is
// HMAC-SHA256 under the server's media secret over the folder and the expiry. One
// signature thus opens every file of one lesson folder until it expires, so the segments
// that an HLS playlist names relatively are signed links as well, and nothing else is.
class MediaLinkSigner
{
public:
    // secret must not be empty; ttlSeconds is the lifetime of every link made.
    MediaLinkSigner(QByteArray secret, const Clock &clock, qint64 ttlSeconds);

    // 32 bytes from the system's secure generator, for a server started without a secret.
    static QByteArray randomSecret();

    // The scheme, host and port that links are made absolute with (known after listening).
    void setBaseUrl(const QUrl &baseUrl) { m_baseUrl = baseUrl; }

    // An absolute link to file in folder, valid for the lifetime from now.
    QString signedUrl(const QString &folder, const QString &file) const;

    // True when signatureHex is the signature of folder and expiresAtText, and that
    // expiry (seconds since the epoch, digits only) is still ahead.
    bool allows(const QString &folder, const QString &expiresAtText,
                const QString &signatureHex) const;

    // The signature as lower-case hex; public so that tests can make links themselves.
    static QByteArray signature(const QByteArray &secret, const QString &folder,
                                qint64 expiresAtSec);

private:
    const QByteArray m_secret;
    const Clock &m_clock;
    const qint64 m_ttlSeconds;
    QUrl m_baseUrl;
};
