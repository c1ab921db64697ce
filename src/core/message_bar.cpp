#include "core/message_bar.h"

MessageBar::MessageBar(std::chrono::milliseconds displayTime, QObject *parent)
    : QObject(parent)
{
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(displayTime);
    connect(&m_hideTimer, &QTimer::timeout, this, &MessageBar::clear);
}

void MessageBar::show(const QString &text)
{
    setText(text);
    // Restarting gives every message its full display time, also when the text repeats.
    if (text.isEmpty())
        m_hideTimer.stop();
    else
        m_hideTimer.start();
}

void MessageBar::clear()
{
    m_hideTimer.stop();
    setText({});
}

void MessageBar::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}
