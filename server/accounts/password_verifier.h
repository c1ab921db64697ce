#pragma once

#include "server/accounts/password_hash.h"

#include <QFuture>
#include <QObject>
#include <QThreadPool>
#include <optional>

namespace server {

// Checks passwords against stored hashes on worker threads, so that the PBKDF2 work of a
// check (about a tenth of a second) never holds up the event loop and the other clients.
// The number of checks waiting at once is bounded, so that a flood of sign-ins cannot
// queue unbounded work, and part of it is kept for priority checks (an account signing in
// on its own device), which also go ahead of the others: a flood of other checks can fill
// only the rest.
class PasswordVerifier : public QObject
{
    Q_OBJECT

public:
    static constexpr int reservedForPriority = 8;

    // maxWaiting must be greater than reservedForPriority.
    explicit PasswordVerifier(int threads = 2, int maxWaiting = 32,
                              int decoyIterations = PasswordHash::defaultIterations,
                              QObject *parent = nullptr);
    ~PasswordVerifier() override;

    // A hash that matches nothing and costs what a stored password's check costs: checked
    // for a phone without an account, so that timing does not tell which phones have one.
    PasswordHash decoy() const { return PasswordHash({}, {}, m_decoyIterations); }

    // Whether one more check may wait: fewer than maxWaiting for a priority check, fewer
    // than the rest without the reserve for another.
    bool hasRoom(bool priority) const;
    // Whether password gives hash, delivered on this object's thread. Only when hasRoom().
    QFuture<bool> matches(const PasswordHash &hash, const QString &password, bool priority = false);

private:
    QThreadPool m_pool;
    const int m_maxWaiting;
    const int m_decoyIterations;
    int m_waiting = 0;
};

} // namespace server
