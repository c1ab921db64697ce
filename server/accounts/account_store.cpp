/*
 * Turns rows of the accounts table into AccountRow values and back, and keeps each account's
 * device binding in account_devices. Both lookups go through findWhere, which reads columns by
 * position, so the column list, the reads there and the values given in insert share one order and
 * must change together. The password hash, its salt and its iteration count travel as one
 * PasswordHash in both directions.
 */
#include "server/accounts/account_store.h"

#include "server/storage/database.h"

namespace server {

namespace {

// The columns an insert gives; reads take the id first.
const QString writtenColumns = QStringLiteral(
    "phone, name, real_name, display_name, role, disabled, password_hash, password_salt,"
    " password_iterations, primary_direction, direction_name, focus_directions,"
    " direction_selected_at_ms, class_ref, class_learning_pending");
// With the id in front, the column at position n of writtenColumns is read at index n + 1: phone,
// first in the list, is value(1).
const QString columns = QStringLiteral("id, ") + writtenColumns;

// Text columns are NOT NULL; a null QString would bind as NULL.
QString bound(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

std::optional<AccountRow> AccountStore::findByPhone(const QString &phone)
{
    return findWhere(QStringLiteral("phone = ?"), phone);
}

std::optional<AccountRow> AccountStore::findById(qint64 id)
{
    return findWhere(QStringLiteral("id = ?"), id);
}

std::optional<AccountRow> AccountStore::findWhere(const QString &condition, const QVariant &value)
{
    // Only the fixed condition text is put into the statement; the value is bound, so a phone
    // never becomes part of the SQL.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT %1 FROM accounts WHERE %2").arg(columns, condition), {value});
    if (!query.next())
        return std::nullopt;
    AccountRow account;
    account.id = query.value(0).toLongLong();
    account.phone = query.value(1).toString();
    account.name = query.value(2).toString();
    account.realName = query.value(3).toString();
    account.displayName = query.value(4).toString();
    account.role = query.value(5).toString();
    account.disabled = query.value(6).toBool();
    // The count comes from the row, not from the current default, because a hash can only be
    // matched with the iterations it was made with.
    account.password = PasswordHash(query.value(7).toByteArray(), query.value(8).toByteArray(),
                                    query.value(9).toInt());
    account.primaryDirection = query.value(10).toString();
    account.directionName = query.value(11).toString();
    // Splitting an empty column would otherwise give one empty direction; skipping empty parts
    // gives back the empty list that insert wrote as ''.
    account.focusDirections = query.value(12).toString().split(u',', Qt::SkipEmptyParts);
    account.directionSelectedAtMs = query.value(13).toLongLong();
    // A NULL class_ref reads as 0, the value that stands for no class in AccountRow.
    account.classRef = query.value(14).toLongLong();
    account.classLearningPending = query.value(15).toBool();
    return account;
}

qint64 AccountStore::insert(const AccountRow &account)
{
    // The fifteen placeholders stand for the fifteen names of writtenColumns, in that order. A
    // classRef of 0 is written as NULL, so the column never names a class that the account is not
    // in.
    QSqlQuery query = m_database.run(
        QStringLiteral("INSERT INTO accounts (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                       " ?, ?, ?, ?)")
            .arg(writtenColumns),
        {account.phone, bound(account.name), bound(account.realName), bound(account.displayName),
         bound(account.role), account.disabled, account.password.hash(), account.password.salt(),
         account.password.iterations(), bound(account.primaryDirection),
         bound(account.directionName), bound(account.focusDirections.join(u',')),
         account.directionSelectedAtMs,
         account.classRef > 0 ? QVariant(account.classRef) : QVariant(),
         account.classLearningPending});
    return query.lastInsertId().toLongLong();
}

std::optional<QString> AccountStore::boundDevice(qint64 accountId)
{
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT device_id FROM account_devices WHERE account_ref = ?"), {accountId});
    if (!query.next())
        return std::nullopt;
    return query.value(0).toString();
}

// A plain INSERT: it adds a binding and replaces none, so a device that boundDevice already finds
// is not changed here.
void AccountStore::bindDevice(qint64 accountId, const QString &deviceId, const QString &deviceName,
                              const QString &platform, qint64 nowMs)
{
    m_database.run(QStringLiteral("INSERT INTO account_devices"
                                  " (account_ref, device_id, device_name, platform, bound_at_ms)"
                                  " VALUES (?, ?, ?, ?, ?)"),
                   {accountId, deviceId, bound(deviceName), bound(platform), nowMs});
}

} // namespace server
