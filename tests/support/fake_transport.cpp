#include "support/fake_transport.h"

#include <QCoro/QCoroTimer>

void FakeTransport::answer(const QString &action, Json result)
{
    respond(action, [result = std::move(result)](const Json &) { return result; });
}

void FakeTransport::respond(const QString &action, Responder responder)
{
    m_responders.insert(action, std::move(responder));
}

QCoro::Task<Json> FakeTransport::exchange(Json envelope)
{
    sent.append(envelope);
    if (delay.count() > 0)
        co_await QCoro::sleepFor(delay);
    const QString action = textOf(envelope, "action");
    const auto responder = m_responders.constFind(action);
    if (responder == m_responders.constEnd())
        co_return Json{{"success", false}, {"code", "UNSCRIPTED"}, {"msg", "no answer scripted"}};
    co_return (*responder)(envelope);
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

FakeBackend::FakeBackend() : client(makeTransport(transport))
{
}
