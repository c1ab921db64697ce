#pragma once

#include "backend/backend_client.h"

#include <QHash>
#include <QList>
#include <chrono>
#include <deque>
#include <functional>

// A backend without a network: answers each action from a script and records every
// envelope it was sent. For an action, queued answers come first, in order, then its
// standing answer or responder; an unscripted action answers UNSCRIPTED_ACTION so that a
// missing script shows.
class FakeTransport final : public BackendTransport
{
public:
    using Responder = std::function<Json(const Json &envelope)>;

    // The standing answer of an action.
    void answer(const QString &action, Json result);
    void respond(const QString &action, Responder responder);
    // One-off answers, used before the standing one.
    void enqueue(const QString &action, Json result);
    // Runs before each answer, for example to change the session while a call is out.
    void setBeforeAnswer(std::function<void(const Json &envelope)> hook);

    QCoro::Task<Json> exchange(Json envelope) override;

    QList<Json> sent;                   // every envelope, oldest first
    std::chrono::milliseconds delay{0}; // answers wait this long, so callers really suspend

    QList<Json> sentFor(const QString &action) const;
    int sendCount(const QString &action) const { return int(sentFor(action).size()); }
    // Answers handed back so far: a test that checks that an answer changed nothing waits
    // for this first, since with `delay` the answer comes later than the send.
    int answerCount(const QString &action) const { return m_answerCounts.value(action); }

private:
    Json nextAnswer(const Json &envelope);

    QHash<QString, std::deque<Json>> m_queued;
    QHash<QString, Responder> m_responders;
    std::function<void(const Json &)> m_beforeAnswer;
    QHash<QString, int> m_answerCounts;
};

// A backend client wired to a fake transport, as most tests need it.
struct FakeBackend
{
    FakeBackend();
    FakeTransport *transport;
    BackendClient client;
};
