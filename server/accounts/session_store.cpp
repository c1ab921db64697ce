/*
 * Opens, finds and revokes sessions by token. The plain token leaves only as the result of open;
 * find and revoke hash the token they are given and look for that hash. Every time is taken from
 * the policy's clock in milliseconds.
 */
#include "server/accounts/session_store.h"

#include "core/clock.h"
#include "server/storage/database.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace server {

namespace {

// 32 bytes make 8 words, and the hex text has 64 characters.
constexpr int tokenWords = 32 / sizeof(quint32);

QString newToken()
{
    quint32 words[tokenWords];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

// Has no salt, because a row is found by equality: the same token must give the same hash each
// time.
QString tokenHash(const QString &token)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

QString SessionStore::open(qint64 accountRef, const QString &deviceId)
{
    const QString token = newToken();
    // Read once, so that the creation and expiry times differ by exactly the lifetime: 60 seconds
    // become 60000 ms.
    const qint64 now = m_policy.clock.nowMs();
    // Expired sessions can never be used again; drop them so the table stays small.
    m_database.run(QStringLiteral("DELETE FROM sessions WHERE expires_at_ms <= ?"), {now});
    m_database.run(QStringLiteral("INSERT INTO sessions"
                                  " (token_hash, account_ref, device_id, created_at_ms, expires_at_ms)"
                                  " VALUES (?, ?, ?, ?, ?)"),
                   {tokenHash(token), accountRef, deviceId, now, now + m_policy.ttlSeconds * 1000});
    return token;
}

std::optional<SessionRow> SessionStore::find(const QString &token)
{
    if (token.isEmpty())
        return std::nullopt;
    // A session ends at the very moment of expires_at_ms, which matches the <= of the deletion in
    // open.
    QSqlQuery query = m_database.run(QStringLiteral("SELECT account_ref, device_id FROM sessions"
                                                    " WHERE token_hash = ? AND revoked_at_ms IS NULL"
                                                    " AND expires_at_ms > ?"),
                                     {tokenHash(token), m_policy.clock.nowMs()});
    if (!query.next())
        return std::nullopt;
    return SessionRow{query.value(0).toLongLong(), query.value(1).toString()};
}

void SessionStore::revoke(const QString &token)
{
    // Revoking again keeps the first revocation time. The row stays, unusable, until an open after
    // its expiry deletes it.
    m_database.run(QStringLiteral("UPDATE sessions SET revoked_at_ms = ?"
                                  " WHERE token_hash = ? AND revoked_at_ms IS NULL"),
                   {m_policy.clock.nowMs(), tokenHash(token)});
}

} // namespace server
