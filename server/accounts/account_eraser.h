#pragma once

#include <QtGlobal>

namespace server {

class Database;

// Deletes an account at its owner's request, in one transaction.
//
// Gone: every session (on every device) and the device binding, the name, real name and
// display name, the password hash and salt, the phone, the study profile, the class (and so
// the place in class rankings), lesson progress, progress reports and play sessions.
// Kept, detached from the person: the account row itself under a placeholder phone, as the
// anchor of the entitlement (order) history the platform must keep (without the course
// names given for the student), and the security event reports, with their phone and
// device id cleared. The row can never sign in again: its hash
// matches no password and its phone is no phone.
class AccountEraser
{
public:
    explicit AccountEraser(Database &database) : m_database(database) {}

    void erase(qint64 accountId, qint64 nowMs);

private:
    Database &m_database;
};

} // namespace server
