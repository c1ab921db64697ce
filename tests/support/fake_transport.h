#pragma once

#include "backend/backend_client.h"

#include <QList>
#include <chrono>
#include <QMap>
#include <functional>

// A backend without a network: answers each action from a script and records every
// envelope it was sent. Unscripted actions answer a business failure.
class FakeTransport final : public BackendTransport
{
public:
    using Responder = std::function<Json(const Json &envelope)>;

    void answer(const QString &action, Json result);
    void respond(const QString &action, Responder responder);

    QCoro::Task<Json> exchange(Json envelope) override;

    QList<Json> sent;                        // every envelope, oldest first
    std::chrono::milliseconds delay{0};      // answers wait this long, so callers really suspend
    QList<Json> sentFor(const QString &action) const;

private:
    QMap<QString, Responder> m_responders;
};

// A backend client wired to a fake transport, as most tests need it.
struct FakeBackend
{
    FakeBackend();
    FakeTransport *transport;
    BackendClient client;
};
