#pragma once

#include "backend/account_summary.h"
#include "catalogue/watermark_policy.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <chrono>

class Clock;

// Writes the watermark text from the signed-in identity, the policy and the time. Every
// overlay takes its time from here when it appears and again every refresh interval.
class WatermarkTextSource : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultRefreshInterval{30'000};

    WatermarkTextSource(const AccountSummary &account, Clock &clock,
                        std::chrono::milliseconds refreshInterval = defaultRefreshInterval,
                        QObject *parent = nullptr);

    // Milliseconds since the epoch, from the injected clock.
    qint64 nowMs() const;
    // Completes one refresh interval from now, on the injected clock, or when `overlay` goes.
    QCoro::Task<> nextRefresh(const QObject *overlay);
    // The text for the current identity at the given time.
    QString textAt(const WatermarkPolicy &policy, qint64 timeMs) const;

    // Name, phone (or the masked phone), the device code's last six characters and the
    // local time as MM-dd HH:mm, each only when the policy shows it, joined by spaces.
    static QString compose(const AccountSummary::Value &identity, const WatermarkPolicy &policy,
                           const QDateTime &time);

signals:
    // The signed-in identity changed; overlays redraw their text.
    void identityChanged();

private:
    const AccountSummary &m_account;
    Clock &m_clock;
    std::chrono::milliseconds m_refreshInterval;
};
