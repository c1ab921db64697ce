/*
 * Hands out waiting jobs by rotating through the accounts: with a1 and a2 from one account and b1
 * from another, pop() gives a1, b1, a2.
 */
#include "server/captures/capture_queue.h"

#include <algorithm>

namespace server {

void CaptureQueue::push(qint64 accountRef, const QString &jobId)
{
    QQueue<QString> &jobs = m_waiting[accountRef];
    // An account joins the turns only with its first waiting job, so it is never listed twice.
    if (jobs.isEmpty())
        m_turns.enqueue(accountRef);
    jobs.enqueue(jobId);
}

QString CaptureQueue::pop()
{
    if (m_turns.isEmpty())
        return {};
    const qint64 accountRef = m_turns.dequeue();
    QQueue<QString> &jobs = m_waiting[accountRef];
    const QString jobId = jobs.dequeue();
    // An emptied queue is removed, so every account in m_turns has a job to dequeue.
    if (jobs.isEmpty())
        m_waiting.remove(accountRef);
    else
        m_turns.enqueue(accountRef);
    return jobId;
}

bool CaptureQueue::contains(const QString &jobId) const
{
    return std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                       [&](const QQueue<QString> &jobs) { return jobs.contains(jobId); });
}

} // namespace server
