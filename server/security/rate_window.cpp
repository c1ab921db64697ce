/*
 * Keeps the times of admitted events, oldest first, and drops expired ones before counting; a
 * refused event is not recorded.
 */
#include "server/security/rate_window.h"

#include "core/clock.h"

namespace server {

bool RateWindow::admit()
{
    const qint64 nowMs = m_clock.nowMs();
    while (!m_admittedAtMs.empty() && m_admittedAtMs.front() <= nowMs - m_windowMs)
        m_admittedAtMs.pop_front();
    if (qsizetype(m_admittedAtMs.size()) >= m_maxEvents)
        return false;
    m_admittedAtMs.push_back(nowMs);
    return true;
}

} // namespace server
