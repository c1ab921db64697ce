#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class Clock;

namespace server {

// Signs and checks links to served files. A link carries its expiry and signature in the
// path, /<route>/<expiresAtSec>/<signature>/<folder>/<file> (route "media" for lesson
// media, whose folders are lesson ids), and the signature is HMAC-SHA256 under the
// signer's secret over the folder and the expiry. One signature thus opens every file of
// one folder that its route serves until it expires, so the segments that an HLS playlist
// names relatively are signed links as well, and nothing else is. A route that must open
// less than a whole folder has a signer of its own (derivedSecret).
class MediaLinkSigner
{
public:
    // secret must not be empty; ttlSeconds is the lifetime of every link made; route is the
    // first path segment of the links.
    MediaLinkSigner(QByteArray secret, const Clock &clock, qint64 ttlSeconds,
                    QString route = QStringLiteral("media"));

    // 32 bytes from the system's secure generator, for a server started without a secret.
    static QByteArray randomSecret();

    // A secret of its own for another kind of link, derived from secret, so that a link
    // of one kind never opens a path of the other.
    static QByteArray derivedSecret(const QByteArray &secret, const QByteArray &purpose);

    // The first path segment of the links.
    const QString &route() const { return m_route; }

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
    const QString m_route;
    QUrl m_baseUrl;
};

} // namespace server
