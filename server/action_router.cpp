/*
 * Keeps one handler per action name and turns a request envelope into a reply. Handlers are added
 * first; dispatch then looks one up, runs it on the router's database and leaves the table
 * unchanged.
 */
#include "server/action_router.h"

#include "server/action_answers.h"

void ActionRouter::add(const QString &action, Handler handler)
{
    // Two domains claiming one action is a wiring fault; stop at start-up, not at a request.
    if (m_handlers.contains(action))
        qFatal("action %s registered twice", qPrintable(action));
    m_handlers.insert(action, std::move(handler));
}

ActionRouter::Reply ActionRouter::dispatch(const Json &envelope) const
{
    // An action that is not a string, such as the number 5, ends at constEnd() like an absent one.
    const auto action = envelope.find("action");
    const auto handler = action != envelope.end() && action->is_string()
        ? m_handlers.constFind(textForm(*action))
        : m_handlers.constEnd();
    // Refusals travel in the answer body with status 200.
    if (handler == m_handlers.constEnd())
        return {200, failureAnswer("UNKNOWN_ACTION", QStringLiteral("不支持的操作"))};
    try {
        return {200, (*handler)(envelope, m_database)};
    } catch (const std::exception &) {
        return {500, failureAnswer("INTERNAL_ERROR", QStringLiteral("服务器内部错误，请稍后重试"))};
    }
}
