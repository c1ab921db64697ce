/*
 * Runs password checks on its own thread pool and counts the unfinished ones in m_waiting. Callers
 * ask hasRoom first, then call matches on this object's thread; the continuation lowers the count
 * on that thread too, so the count needs no lock.
 */
#include "server/accounts/password_verifier.h"

#include <QtConcurrent/qtconcurrenttask.h>

namespace server {

PasswordVerifier::PasswordVerifier(int threads, int maxWaiting, int decoyIterations,
                                   QObject *parent)
    : QObject(parent), m_maxWaiting(maxWaiting), m_decoyIterations(decoyIterations)
{
    Q_ASSERT(maxWaiting > reservedForPriority);
    m_pool.setMaxThreadCount(threads);
}

PasswordVerifier::~PasswordVerifier()
{
    m_pool.waitForDone();
}

bool PasswordVerifier::hasRoom(bool priority) const
{
    // With 32 places and 8 reserved, an ordinary check fits while fewer than 24 are unfinished, a
    // priority one while fewer than 32 are.
    return m_waiting < m_maxWaiting - (priority ? 0 : reservedForPriority);
}

QFuture<bool> PasswordVerifier::matches(const PasswordHash &hash, const QString &password,
                                        bool priority)
{
    Q_ASSERT(hasRoom(priority));
    ++m_waiting;
    return QtConcurrent::task([hash, password] { return hash.matches(password); })
        .onThreadPool(m_pool)
        .withPriority(priority ? 1 : 0)
        .spawn()
        .then(this, [this](bool matched) {
            --m_waiting;
            return matched;
        });
}

} // namespace server
