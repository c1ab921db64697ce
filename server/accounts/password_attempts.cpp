#include "server/accounts/password_attempts.h"

#include "server/storage/database.h"

#include <QCryptographicHash>
#include <algorithm>

namespace server {

namespace {

// How long a failed check counts: far beyond the longest wait, so that no phone is forgotten
// while it waits.
constexpr qint64 keptForMs = 24 * 60 * 60'000;
// The phone as its checks are kept: a digest, so that the phones people tried (an account's
// own, or one deleted since) are not written down.
QString phoneKey(const QString &phone)
{
    return QString::fromLatin1(
        QCryptographicHash::hash("password attempt\n" + phone.toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

// Where checks are counted: an IPv4 address as it is, an IPv6 address by its /64 network
// (what one subscriber usually holds whole); "" for none.
QString sourceKey(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4)
        return QHostAddress(ipv4).toString();
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return QStringLiteral(""); // not QString(), which would be stored as NULL
    Q_IPV6ADDR network = address.toIPv6Address();
    std::fill(network.c + 8, network.c + 16, quint8(0));
    return QHostAddress(network).toString() + QStringLiteral("/64");
}

} // namespace

qint64 PasswordAttempts::phoneWaitMs(const QString &phone)
{
    QSqlQuery failed = m_database.run(QStringLiteral("SELECT COUNT(*), MAX(at_ms) FROM password_attempts"
                                                     " WHERE phone_digest = ? AND at_ms > ?"),
                                      {phoneKey(phone), m_nowMs - keptForMs});
    failed.next();
    const int failures = failed.value(0).toInt();
    if (failures < freeAttempts)
        return 0;
    const int doublings = std::min(failures - freeAttempts, 16);
    const qint64 wait = std::min(firstWaitMs << doublings, longestWaitMs);
    return std::max<qint64>(0, failed.value(1).toLongLong() + wait - m_nowMs);
}

PasswordAttempts::Budget PasswordAttempts::budgetFor(const QHostAddress &source)
{
    if (const std::optional<qint64> waitMs =
            waitForRoom(QStringLiteral("source = ? AND "), {sourceKey(source)}, sourceBudget))
        return {Budget::State::SourceSpent, *waitMs};
    if (const std::optional<qint64> waitMs = waitForRoom(QString(), {}, serverBudget))
        return {Budget::State::ServerSpent, *waitMs};
    return {};
}

std::optional<qint64> PasswordAttempts::waitForRoom(const QString &condition, QVariantList values,
                                                    int budget)
{
    // The checks in the window and the oldest of them, whose leaving makes room.
    values.append(m_nowMs - budgetWindowMs);
    QSqlQuery counted = m_database.run(
        QStringLiteral("SELECT COUNT(*), MIN(at_ms) FROM password_attempts WHERE %1at_ms > ?")
            .arg(condition),
        values);
    counted.next();
    if (counted.value(0).toInt() < budget)
        return std::nullopt;
    return counted.value(1).toLongLong() + budgetWindowMs - m_nowMs;
}

void PasswordAttempts::checking(const QString &phone, const QHostAddress &source)
{
    m_database.run(QStringLiteral("DELETE FROM password_attempts WHERE at_ms <= ?"),
                   {m_nowMs - keptForMs});
    m_database.run(QStringLiteral("INSERT INTO password_attempts (phone_digest, source, at_ms)"
                                  " VALUES (?, ?, ?)"),
                   {phoneKey(phone), sourceKey(source), m_nowMs});
}

void PasswordAttempts::startAfresh(const QString &phone)
{
    m_database.run(QStringLiteral("DELETE FROM password_attempts WHERE phone_digest = ?"), {phoneKey(phone)});
}

} // namespace server
