#include "server/accounts/password_attempts.h"

#include "core/clock.h"

#include <algorithm>

namespace server {

namespace {

constexpr qint64 keptForMs = 24 * 60 * 60'000;
constexpr qsizetype maxPhonesKept = 10'000;

} // namespace

qint64 PasswordAttempts::waitMs(const QString &phone) const
{
    const Failures failures = m_failures.value(phone);
    if (failures.count < freeAttempts)
        return 0;
    const int doublings = std::min(failures.count - freeAttempts, 16);
    const qint64 wait = std::min(firstWaitMs << doublings, longestWaitMs);
    return std::max<qint64>(0, failures.lastAtMs + wait - m_clock.nowMs());
}

void PasswordAttempts::checking(const QString &phone)
{
    const qint64 nowMs = m_clock.nowMs();
    if (m_failures.size() >= maxPhonesKept && !m_failures.contains(phone))
        forgetOld(nowMs);
    Failures &failures = m_failures[phone];
    if (failures.lastAtMs + keptForMs < nowMs)
        failures.count = 0; // a day without failures: the phone starts afresh
    ++failures.count;
    failures.lastAtMs = nowMs;
}

void PasswordAttempts::succeeded(const QString &phone)
{
    m_failures.remove(phone);
}

void PasswordAttempts::forgetOld(qint64 nowMs)
{
    m_failures.removeIf([nowMs](const auto &entry) { return entry.value().lastAtMs + keptForMs < nowMs; });
    // Still full: the phone that failed longest ago goes, whatever its count.
    if (m_failures.size() >= maxPhonesKept) {
        const auto oldest = std::min_element(m_failures.cbegin(), m_failures.cend(),
                                             [](const Failures &a, const Failures &b) {
                                                 return a.lastAtMs < b.lastAtMs;
                                             });
        m_failures.erase(oldest);
    }
}

} // namespace server
