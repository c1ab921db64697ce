#pragma once

#include "backend/account_summary.h"
#include "catalogue/watermark_policy.h"

#include <QDateTime>
#include <QObject>

class Clock;

// Writes the watermark text from the signed-in identity, the policy and the time. Every
// overlay reads its time from here when it is created and again every refresh interval.
class WatermarkTextSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int refreshIntervalMs READ refreshIntervalMs CONSTANT)
public:
    static constexpr int defaultRefreshIntervalMs = 30'000;

    WatermarkTextSource(const AccountSummary &account, const Clock &clock,
                        int refreshIntervalMs = defaultRefreshIntervalMs, QObject *parent = nullptr);

    int refreshIntervalMs() const { return m_refreshIntervalMs; }

    // Milliseconds since the epoch, from the injected clock.
    Q_INVOKABLE double nowMs() const;
    // The text for the current identity at the given time.
    Q_INVOKABLE QString textAt(const WatermarkPolicy &policy, double timeMs) const;

    // Name, phone (or the masked phone), the device code's last six characters and the
    // local time as MM-dd HH:mm, each only when the policy shows it, joined by spaces.
    static QString compose(const AccountSummary::Value &identity, const WatermarkPolicy &policy,
                           const QDateTime &time);

signals:
    // The signed-in identity changed; overlays redraw their text.
    void identityChanged();

private:
    const AccountSummary &m_account;
    const Clock &m_clock;
    int m_refreshIntervalMs;
};
