/*
 * Makes and checks links without storing them: signedUrl puts the expiry and signature into the
 * path, and allows computes the signature again from the folder and expiry it is given. Both go
 * through signature, so they agree only while they use the same secret, and a changed secret ends
 * the links made before it. The base URL must be set before signedUrl can give absolute links.
 */
#include "server/media/media_link_signer.h"

#include "core/clock.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace server {

namespace {

constexpr int secretWords = 32 / sizeof(quint32);

// Compares every byte whatever the first difference, so that the time taken tells an
// attacker nothing about how much of a forged signature was right.
bool sameBytes(const QByteArray &left, const QByteArray &right)
{
    if (left.size() != right.size())
        return false;
    // Differing bits gather here and are never cleared, so zero at the end means that every pair
    // was equal.
    char difference = 0;
    for (qsizetype i = 0; i < left.size(); ++i)
        difference |= char(left.at(i) ^ right.at(i));
    return difference == 0;
}

} // namespace

MediaLinkSigner::MediaLinkSigner(QByteArray secret, const Clock &clock, qint64 ttlSeconds,
                                 QString route)
    : m_secret(std::move(secret)), m_clock(clock), m_ttlSeconds(ttlSeconds),
      m_route(std::move(route))
{
    Q_ASSERT(!m_secret.isEmpty());
}

QByteArray MediaLinkSigner::randomSecret()
{
    quint32 words[secretWords];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof(words));
}

QByteArray MediaLinkSigner::derivedSecret(const QByteArray &secret, const QByteArray &purpose)
{
    // The purpose is the message and the secret the key, so the same pair gives the same result
    // after a restart.
    return QMessageAuthenticationCode::hash(purpose, secret, QCryptographicHash::Sha256);
}

QByteArray MediaLinkSigner::signature(const QByteArray &secret, const QString &folder,
                                      qint64 expiresAtSec)
{
    // The separator keeps "a" + "12" apart from "a1" + "2"; folder names hold no newline.
    const QByteArray message = folder.toUtf8() + '\n' + QByteArray::number(expiresAtSec);
    return QMessageAuthenticationCode::hash(message, secret, QCryptographicHash::Sha256).toHex();
}

QString MediaLinkSigner::signedUrl(const QString &folder, const QString &file) const
{
    // Milliseconds are cut to whole seconds: 10,999 ms with a lifetime of 60 gives expiry 70.
    const qint64 expiresAtSec = m_clock.nowMs() / 1000 + m_ttlSeconds;
    QUrl url = m_baseUrl;
    url.setPath(QStringLiteral("/%1/%2/%3/%4/%5")
                    .arg(m_route)
                    .arg(expiresAtSec)
                    .arg(QString::fromLatin1(signature(m_secret, folder, expiresAtSec)), folder,
                         file));
    return url.toString();
}

bool MediaLinkSigner::allows(const QString &folder, const QString &expiresAtText,
                             const QString &signatureHex) const
{
    bool numeric = !expiresAtText.isEmpty();
    // isDigit() also accepts digits of other scripts, hence the limit to ASCII.
    for (const QChar c : expiresAtText)
        numeric = numeric && c.isDigit() && c.unicode() < 128;
    // A number too large for 64 bits sets numeric to false and is refused below.
    const qint64 expiresAtSec = numeric ? expiresAtText.toLongLong(&numeric) : 0;
    // The expiry second itself is already too late: expiry 70 passes at 69,999 ms but not at
    // 70,000 ms.
    if (!numeric || expiresAtSec <= m_clock.nowMs() / 1000)
        return false;
    return sameBytes(signature(m_secret, folder, expiresAtSec), signatureHex.toLatin1());
}

} // namespace server
