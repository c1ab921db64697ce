/*
 * Keeps the on/off state in memory and mirrors it to the preference. Stored and toggled values
 * both go through setVisible(), which signals real changes only.
 */
#include "interactions/danmaku_visibility.h"

#include "interactions/danmaku_preference.h"

#include <QPointer>

DanmakuVisibility::DanmakuVisibility(DanmakuPreference &preference, QObject *parent)
    : QObject(parent), m_preference(preference)
{
}

QString DanmakuVisibility::label() const
{
    return m_visible ? QStringLiteral("弹幕开") : QStringLiteral("弹幕关");
}

QCoro::Task<> DanmakuVisibility::load()
{
    // The page may be destroyed before the file has been read.
    QPointer<DanmakuVisibility> self(this);
    const bool stored = co_await m_preference.load();
    if (self && !m_changedByUser)
        setVisible(stored);
}

void DanmakuVisibility::toggle()
{
    m_changedByUser = true;
    setVisible(!m_visible);
    m_preference.save(m_visible);
}

void DanmakuVisibility::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}
