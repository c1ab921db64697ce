#pragma once

#include <QHostAddress>
#include <QString>
#include <QVariantList>
#include <optional>

namespace server {

class Database;

// How much password checking a sign-in may cause, derived from the password checks of the
// last day that have not succeeded, which the database keeps so that every server process
// sharing it counts the same. A check counts as failed from the moment it starts until its
// password is found right, so that attempts sent all at once cannot slip past a limit
// together.
// - Per phone (kept by a digest, not written down), a back-off: the first attempts are free,
//   then each further failure doubles the wait before that phone's next password is even
//   checked. A right password starts the phone afresh; nothing else makes it forget,
//   however many other phones fail.
// - Per source address (an IPv6 address by its /64 network) and for the whole server, a
//   budget of checks in a window, so that guessing across many phones is bounded too and a
//   flood cannot keep the password checker busy.
// Everything is asked before any hashing, so a refused guesser costs the server nothing.
class PasswordAttempts
{
public:
    static constexpr int freeAttempts = 5;
    static constexpr qint64 firstWaitMs = 60'000;
    static constexpr qint64 longestWaitMs = 30 * 60'000;
    static constexpr qint64 budgetWindowMs = 10 * 60'000;
    static constexpr int sourceBudget = 30;
    static constexpr int serverBudget = 1000;

    // Whether one more check fits the budgets now; when not, which one is spent and how long
    // until it has room again.
    struct Budget
    {
        enum class State { Open, SourceSpent, ServerSpent };
        State state = State::Open;
        qint64 waitMs = 0;
    };

    PasswordAttempts(Database &database, qint64 nowMs) : m_database(database), m_nowMs(nowMs) {}

    // Milliseconds before the phone may try again; 0 when it may try now.
    qint64 phoneWaitMs(const QString &phone);
    Budget budgetFor(const QHostAddress &source);
    // A password of the phone, asked from source, is about to be checked.
    void checking(const QString &phone, const QHostAddress &source);
    // The phone's failed checks are forgotten: its password was right, or its account is
    // gone.
    void startAfresh(const QString &phone);

private:
    // How long until the checks in the window that meet condition (a text ending in " AND ",
    // or empty) leave room under budget; nullopt when there is room now.
    std::optional<qint64> waitForRoom(const QString &condition, QVariantList values, int budget);

    Database &m_database;
    const qint64 m_nowMs;
};

} // namespace server
