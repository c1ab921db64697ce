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
// queue unbounded work.
class PasswordVerifier : public QObject
{
    Q_OBJECT

public:
    explicit PasswordVerifier(int threads = 2, int maxWaiting = 32, QObject *parent = nullptr);
    ~PasswordVerifier() override;

    // Whether password gives hash, delivered on this object's thread; nullopt when
    // maxWaiting checks are already waiting.
    std::optional<QFuture<bool>> matches(const PasswordHash &hash, const QString &password);

private:
    QThreadPool m_pool;
    const int m_maxWaiting;
    int m_waiting = 0;
};

} // namespace server
