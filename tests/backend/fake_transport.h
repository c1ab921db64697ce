#pragma once

#include "backend/backend_transport.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

// A BackendTransport that answers from a script and records every envelope it is given.
// For an action, queued answers are used first, in order, then its standing answer; an
// action with neither gets an UNSCRIPTED_ACTION failure so that a missing script shows.
class FakeTransport final : public BackendTransport
{
public:
    void enqueue(const QString &action, Json answer)
    {
        m_queued[action].push_back(std::move(answer));
    }
    void setAnswer(const QString &action, Json answer) { m_standing[action] = std::move(answer); }

    // Runs before each answer is given, for example to change the session mid-call.
    void setBeforeAnswer(std::function<void(const Json &envelope)> hook)
    {
        m_beforeAnswer = std::move(hook);
    }

    const std::vector<Json> &envelopes() const { return m_envelopes; }
    int sendCount(const QString &action) const
    {
        return int(std::count_if(m_envelopes.begin(), m_envelopes.end(), [&](const Json &envelope) {
            return textOf(envelope, "action") == action;
        }));
    }

    QCoro::Task<Json> exchange(Json envelope) override
    {
        m_envelopes.push_back(envelope);
        if (m_beforeAnswer)
            m_beforeAnswer(envelope);
        co_return nextAnswer(textOf(envelope, "action"));
    }

private:
    Json nextAnswer(const QString &action)
    {
        auto queued = m_queued.find(action);
        if (queued != m_queued.end() && !queued->empty()) {
            Json answer = std::move(queued->front());
            queued->pop_front();
            return answer;
        }
        if (const auto standing = m_standing.constFind(action); standing != m_standing.cend())
            return *standing;
        return Json{{"success", false}, {"code", "UNSCRIPTED_ACTION"},
                    {"msg", toStdString("no answer scripted for " + action)}};
    }

    QHash<QString, std::deque<Json>> m_queued;
    QHash<QString, Json> m_standing;
    std::function<void(const Json &)> m_beforeAnswer;
    std::vector<Json> m_envelopes;
};
