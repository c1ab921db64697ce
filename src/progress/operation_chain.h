#pragma once

#include <QObject>
#include <QPointer>
#include <coroutine>
#include <deque>
#include <utility>

// Lets asynchronous operations run strictly one after another, in the order they asked.
// `const OperationChain::Turn turn = co_await chain.nextTurn();` waits until every earlier
// turn has ended; the turn ends when `turn` goes out of scope, whether the operation
// finished or threw, so one operation's failure never blocks or fails the next one.
class OperationChain : public QObject
{
public:
    class Turn
    {
    public:
        Turn(Turn &&other) noexcept : m_chain(std::exchange(other.m_chain, nullptr)) {}
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        Turn &operator=(Turn &&) = delete;
        ~Turn();

    private:
        friend class OperationChain;
        explicit Turn(OperationChain *chain) : m_chain(chain) {}
        // An operation may outlive the object owning the chain; it then releases nothing.
        QPointer<OperationChain> m_chain;
    };

    class TurnAwaiter
    {
    public:
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiting);
        Turn await_resume() noexcept;

    private:
        friend class OperationChain;
        explicit TurnAwaiter(OperationChain *chain) : m_chain(chain) {}
        OperationChain *m_chain;
    };

    using QObject::QObject;

    TurnAwaiter nextTurn() { return TurnAwaiter(this); }

private:
    void endTurn();

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};
