#include "progress/operation_chain.h"

#include <QMetaObject>

OperationChain::Turn::~Turn()
{
    if (m_chain)
        m_chain->endTurn();
}

bool OperationChain::TurnAwaiter::await_ready() const noexcept
{
    return !m_chain->m_busy;
}

void OperationChain::TurnAwaiter::await_suspend(std::coroutine_handle<> waiting)
{
    m_chain->m_waiting.push_back(waiting);
}

OperationChain::Turn OperationChain::TurnAwaiter::await_resume() noexcept
{
    // A waiter is handed the chain still busy (see endTurn); a ready caller takes it now.
    m_chain->m_busy = true;
    return Turn(m_chain);
}

void OperationChain::endTurn()
{
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The chain stays busy for the next waiter, so nobody who asks meanwhile can jump the
    // queue. Its resumption is posted rather than run here: a long line of operations that
    // finish without waiting would otherwise nest one stack frame each.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    QMetaObject::invokeMethod(this, [next] { next.resume(); }, Qt::QueuedConnection);
}
