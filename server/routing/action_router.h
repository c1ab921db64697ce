#pragma once

#include "core/json.h"
#include "server/routing/session_check.h"

#include <QFuture>
#include <QHash>
#include <QHostAddress>
#include <functional>

namespace server {

class Database;
struct SessionPolicy;

// What a handler gets: the whole envelope, the database, the account that its session rule
// found (null under SessionRule::None, and under Optional without a live session), the time
// the request is judged at and the address it came from (null when it came from no network).
struct ActionRequest
{
    const Json &envelope;
    Database &database;
    const AccountRow *account;
    qint64 nowMs;
    QHostAddress source;
};

// An answer object and the HTTP status it travels with.
struct ActionReply
{
    ActionReply() = default;
    ActionReply(Json answer, int httpStatus = 200) // NOLINT: every answer object is a reply
        : answer(std::move(answer)), httpStatus(httpStatus)
    {
    }

    // A reply whose answer is lost on purpose (a test fault): the connection closes
    // without it, as when a network drops an answer after the work was done. Only for
    // handlers that answer at once.
    static ActionReply lostAnswer()
    {
        ActionReply reply;
        reply.lost = true;
        return reply;
    }

    Json answer;
    int httpStatus = 200;
    bool lost = false;
};

// Dispatches a request envelope to the handler registered for its `action`, after the
// session rule that the action declared. Each domain registers its handlers from its own
// folder; the router knows none of them.
class ActionRouter
{
public:
    using Handler = std::function<ActionReply(const ActionRequest &request)>;
    // For an action whose work leaves the event loop (password hashing): the reply comes
    // later, and the request (envelope included) is gone by then.
    using DeferredHandler = std::function<QFuture<ActionReply>(const ActionRequest &request)>;

    ActionRouter(Database &database, const SessionPolicy &policy);

    void add(const QString &action, SessionRule rule, Handler handler);
    void addDeferred(const QString &action, SessionRule rule, DeferredHandler handler);

    // A missing or unknown action gives UNKNOWN_ACTION; a refused session the rule's
    // refusal; a handler that throws, at once or later, gives INTERNAL_ERROR with HTTP 500,
    // so one faulty request never takes the server down. Ready at once unless the action's
    // handler is deferred.
    QFuture<ActionReply> dispatch(const Json &envelope, const QHostAddress &source = {}) const;

private:
    struct Entry
    {
        SessionRule rule;
        DeferredHandler handler;
    };

    Database &m_database;
    const SessionPolicy &m_policy;
    QHash<QString, Entry> m_entries;
};

} // namespace server
