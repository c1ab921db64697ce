#pragma once

#include "server/routing/action_router.h"

#include <functional>
#include <optional>

namespace server {

class Database;

// What a student writes, each kind with limits of its own.
enum class StudentWrite { Danmaku, Discussion, Note, Bookmark, Rating, Capture };

// How much one account may write, so that no student can flood a lesson or the database:
// a rate per kind (so many a minute and so many a day) and, for what stays on a lesson, a
// number the account may keep there. Every admitted write is a row of account_writes,
// counted over the windows, so that every server process on the one database sees the same
// budget; rows past the longest window go as the account writes that kind again. The
// limits lie far above what a student does by hand.
class WriteBudget
{
public:
    // The budget of the request's account (which its session rule found) at its time.
    explicit WriteBudget(const ActionRequest &request)
        : m_database(request.database), m_accountRef(request.account->id), m_nowMs(request.nowMs)
    {
    }

    // Counts one write of the kind when it fits its rate; otherwise nothing is counted and
    // the refusal is RATE_LIMITED (HTTP 429) with the wait until it fits.
    std::optional<ActionReply> admit(StudentWrite write);
    // The same for a new danmaku, discussion, note or bookmark on the lesson, refused first
    // with LIMIT_REACHED when the account keeps as many there as it may; store writes it
    // once admitted, in one transaction with the counts, so that requests of one account
    // that reach several server processes at once keep no more there than one would. store
    // only writes the database and sets its results: a transaction that lost a race runs
    // again.
    std::optional<ActionReply> admitNew(StudentWrite write, qint64 lessonRef,
                                        const std::function<void()> &store);

private:
    Database &m_database;
    const qint64 m_accountRef;
    const qint64 m_nowMs;
};

} // namespace server
