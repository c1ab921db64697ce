/*
 * Plays the backend's side of an exchange from scripts kept per action. exchange() records the
 * envelope, waits out the delay, runs the hook, picks an answer and then raises the answer count.
 * The answer is picked last, so a script changed during the delay or by the hook still applies to
 * that call.
 */
#include "support/fake_transport.h"

#include <QCoro/QCoroTimer>

void FakeTransport::answer(const QString &action, Json result)
{
    // The responder returns a copy on each call, so one scripted value serves repeated requests.
    respond(action, [result = std::move(result)](const Json &) { return result; });
}

void FakeTransport::respond(const QString &action, Responder responder)
{
    m_responders.insert(action, std::move(responder));
}

void FakeTransport::enqueue(const QString &action, Json result)
{
    m_queued[action].push_back(std::move(result));
}

void FakeTransport::setBeforeAnswer(std::function<void(const Json &)> hook)
{
    m_beforeAnswer = std::move(hook);
}

QCoro::Task<Json> FakeTransport::exchange(Json envelope)
{
    sent.append(envelope);
    if (delay.count() > 0)
        co_await QCoro::sleepFor(delay);
    if (m_beforeAnswer)
        m_beforeAnswer(envelope);
    Json answer = nextAnswer(envelope);
    ++m_answerCounts[textOf(envelope, "action")];
    co_return answer;
}

Json FakeTransport::nextAnswer(const Json &envelope)
{
    const QString action = textOf(envelope, "action");
    // A drained queue stays in the hash, so finding the action is not enough; front() needs a
    // non-empty queue.
    if (auto queued = m_queued.find(action); queued != m_queued.end() && !queued->empty()) {
        Json result = std::move(queued->front());
        queued->pop_front();
        return result;
    }
    if (const auto responder = m_responders.constFind(action); responder != m_responders.constEnd())
        return (*responder)(envelope);
    return Json{{"success", false}, {"code", "UNSCRIPTED_ACTION"},
                {"msg", toStdString(QStringLiteral("no answer scripted for ") + action)}};
}

QList<Json> FakeTransport::sentFor(const QString &action) const
{
    QList<Json> matching;
    for (const Json &envelope : sent) {
        if (textOf(envelope, "action") == action)
            matching.append(envelope);
    }
    return matching;
}

namespace {
std::unique_ptr<FakeTransport> makeTransport(FakeTransport *&raw)
{
    auto transport = std::make_unique<FakeTransport>();
    raw = transport.get();
    return transport;
}
} // namespace

// Building client also fills transport, which is a plain pointer without ownership.
FakeBackend::FakeBackend() : client(makeTransport(transport))
{
}
