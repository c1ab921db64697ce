#pragma once

#include "server/accounts/password_hash.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace server {

class Database;

// One account as stored: identity, role, sign-in secret, study profile and class.
struct AccountRow
{
    qint64 id = 0;
    QString phone;
    QString name;
    QString realName;
    QString displayName;
    QString role; // student, school_owner or super_admin
    bool disabled = false;
    PasswordHash password;
    QString primaryDirection; // a track key
    QString directionName;
    QStringList focusDirections;
    qint64 directionSelectedAtMs = 0;
    qint64 classRef = 0; // 0: in no class
    bool classLearningPending = false;
};

// Reads and writes accounts and the device each one is bound to.
class AccountStore
{
public:
    explicit AccountStore(Database &database) : m_database(database) {}

    std::optional<AccountRow> findByPhone(const QString &phone);
    std::optional<AccountRow> findById(qint64 id);

    // Adds the account (its id is ignored) and gives the new id.
    qint64 insert(const AccountRow &account);

    // The device the account is bound to; nullopt while it is bound to none.
    std::optional<QString> boundDevice(qint64 accountId);
    void bindDevice(qint64 accountId, const QString &deviceId, const QString &deviceName,
                    const QString &platform, qint64 nowMs);

private:
    std::optional<AccountRow> findWhere(const QString &condition, const QVariant &value);

    Database &m_database;
};

} // namespace server
