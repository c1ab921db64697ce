/*
 * Looks up the handler for an envelope's action, checks the session by the rule registered with
 * it, and gives the reply as a future. Immediate handlers are wrapped as deferred ones, so
 * dispatch has a single path for both. Handlers are registered before requests arrive, and a
 * refusal by the session check ends the request before its handler runs.
 */
#include "server/routing/action_router.h"

#include "core/clock.h"
#include "server/accounts/session_store.h"
#include "server/routing/action_answers.h"

namespace server {

namespace {

ActionReply internalError()
{
    return {failureAnswer("INTERNAL_ERROR", QStringLiteral("服务器内部错误，请稍后重试")), 500};
}

QFuture<ActionReply> ready(ActionReply reply)
{
    return QtFuture::makeReadyFuture(std::move(reply));
}

} // namespace

// Both arguments are kept by reference, so they must outlive the router.
ActionRouter::ActionRouter(Database &database, const SessionPolicy &policy)
    : m_database(database), m_policy(policy)
{
}

void ActionRouter::add(const QString &action, SessionRule rule, Handler handler)
{
    addDeferred(action, rule, [handler = std::move(handler)](const ActionRequest &request) {
        return ready(handler(request));
    });
}

void ActionRouter::addDeferred(const QString &action, SessionRule rule, DeferredHandler handler)
{
    // Two domains claiming one action is a wiring fault; stop at start-up, not at a request.
    if (m_entries.contains(action))
        qFatal("action %s registered twice", qPrintable(action));
    m_entries.insert(action, {rule, std::move(handler)});
}

QFuture<ActionReply> ActionRouter::dispatch(const Json &envelope, const QHostAddress &source) const
{
    const auto action = envelope.find("action");
    const auto entry = action != envelope.end() && action->is_string()
        ? m_entries.constFind(textForm(*action))
        : m_entries.constEnd();
    if (entry == m_entries.constEnd())
        return ready(failureAnswer("UNKNOWN_ACTION", QStringLiteral("不支持的操作")));
    try {
        const SessionCheck session = SessionCheck::of(entry->rule, envelope, m_database, m_policy);
        if (session.refusal)
            return ready(*session.refusal);
        // The account pointer leads into the local session, and request is local too. Both end
        // when dispatch returns, so a deferred handler must copy what its later work needs.
        const ActionRequest request{envelope, m_database,
                                    session.account ? &*session.account : nullptr,
                                    m_policy.clock.nowMs(), source};
        QFuture<ActionReply> reply = entry->handler(request);
        if (reply.isFinished() && !reply.isCanceled())
            return ready(reply.result()); // rethrows what the handler's work threw
        // Taken when the work is still running or its future was cancelled; an exception it stores
        // becomes the 500 reply.
        return reply.onFailed([] { return internalError(); });
    } catch (const std::exception &) {
        return ready(internalError());
    }
}

} // namespace server
