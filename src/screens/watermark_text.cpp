/*
 * Composes the overlay text from its source, policy and stored time, and signals only when the
 * text differs. Identity and policy changes reuse the stored time; a coroutine started on
 * completion renews it after each refresh.
 */
#include "screens/watermark_text.h"

void WatermarkText::setSource(WatermarkTextSource *source)
{
    if (m_source || !source)
        return;
    m_source = source;
    connect(source, &WatermarkTextSource::identityChanged, this, &WatermarkText::compose);
    emit sourceChanged();
}

void WatermarkText::setPolicy(const WatermarkPolicy &policy)
{
    m_policy = policy;
    emit policyChanged();
    compose();
}

void WatermarkText::componentComplete()
{
    if (!m_source)
        return;
    m_timeMs = m_source->nowMs();
    compose();
    QCoro::connect(keepRefreshing(), this, [] {});
}

QCoro::Task<> WatermarkText::keepRefreshing()
{
    QPointer<WatermarkText> self(this);
    const QPointer<WatermarkTextSource> source = m_source;
    while (source) {
        co_await source->nextRefresh(this);
        // Either object may have been destroyed during the wait, so both are checked before the
        // time is read.
        if (!self || !source)
            co_return;
        m_timeMs = source->nowMs();
        compose();
    }
}

void WatermarkText::compose()
{
    if (!m_source)
        return;
    const QString text = m_source->textAt(m_policy, m_timeMs);
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}
