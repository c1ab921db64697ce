#include "server/accounts/password_verifier.h"

#include <QtConcurrent/QtConcurrentRun>

namespace server {

PasswordVerifier::PasswordVerifier(int threads, int maxWaiting, int decoyIterations,
                                   QObject *parent)
    : QObject(parent), m_maxWaiting(maxWaiting), m_decoyIterations(decoyIterations)
{
    m_pool.setMaxThreadCount(threads);
}

PasswordVerifier::~PasswordVerifier()
{
    m_pool.waitForDone();
}

std::optional<QFuture<bool>> PasswordVerifier::matches(const PasswordHash &hash,
                                                       const QString &password)
{
    if (m_waiting >= m_maxWaiting)
        return std::nullopt;
    ++m_waiting;
    return QtConcurrent::run(&m_pool, [hash, password] { return hash.matches(password); })
        .then(this, [this](bool matched) {
            --m_waiting;
            return matched;
        });
}

} // namespace server
