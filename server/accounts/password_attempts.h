#pragma once

#include <QHash>
#include <QString>

class Clock;

namespace server {

// Failed password attempts per phone, and the wait they impose before that phone's next
// password is even checked: the first attempts are free, then each further failure
// doubles the wait. It is asked before any hashing, so a guesser costs the server nothing
// while it waits, and an attempt counts as failed from the moment it is checked until it
// succeeds, so that attempts sent all at once cannot slip past the limit together.
// Phones are kept in memory for a day after their last failure, and only so many of them.
class PasswordAttempts
{
public:
    static constexpr int freeAttempts = 5;
    static constexpr qint64 firstWaitMs = 60'000;
    static constexpr qint64 longestWaitMs = 30 * 60'000;

    explicit PasswordAttempts(const Clock &clock) : m_clock(clock) {}

    // Milliseconds before the phone may try again; 0 when it may try now.
    qint64 waitMs(const QString &phone) const;
    // A password of the phone is about to be checked.
    void checking(const QString &phone);
    // That password was right: the phone starts afresh.
    void succeeded(const QString &phone);

private:
    struct Failures
    {
        int count = 0;
        qint64 lastAtMs = 0;
    };

    void forgetOld(qint64 nowMs);

    const Clock &m_clock;
    QHash<QString, Failures> m_failures;
};

} // namespace server
