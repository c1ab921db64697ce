#pragma once

#include "backend/backend_transport.h"
#include "support/fake_transport.h"
#include "support/virtual_clock.h"

#include <chrono>

// Answers from a script after a wait in virtual time, so that callers really suspend and a
// test decides what happens while a call is out.
class VirtualTransport final : public BackendTransport
{
public:
    VirtualTransport(VirtualClock &clock, FakeTransport &script) : m_clock(clock), m_script(script) {}

    QCoro::Task<Json> exchange(Json envelope) override
    {
        co_await m_clock.sleep(delay, nullptr);
        co_return co_await m_script.exchange(std::move(envelope));
    }

    std::chrono::milliseconds delay{100};

private:
    VirtualClock &m_clock;
    FakeTransport &m_script;
};
