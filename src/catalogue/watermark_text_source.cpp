/*
 * Builds the watermark line for a policy and a moment. textAt() reads the account's identity
 * afresh on each call, turns the milliseconds into a date and leaves the wording to the static
 * compose(), which touches no member. The account and the clock are held by reference, so both
 * must outlive this object.
 */
#include "catalogue/watermark_text_source.h"

#include "core/clock.h"

WatermarkTextSource::WatermarkTextSource(const AccountSummary &account, Clock &clock,
                                         std::chrono::milliseconds refreshInterval, QObject *parent)
    : QObject(parent), m_account(account), m_clock(clock), m_refreshInterval(refreshInterval)
{
    // Nothing is cached here, so passing the signal on is enough: the next textAt() already sees
    // the new identity.
    connect(&account, &AccountSummary::changed, this, &WatermarkTextSource::identityChanged);
}

qint64 WatermarkTextSource::nowMs() const
{
    return m_clock.nowMs();
}

QCoro::Task<> WatermarkTextSource::nextRefresh(const QObject *overlay)
{
    return m_clock.sleep(m_refreshInterval, overlay);
}

QString WatermarkTextSource::textAt(const WatermarkPolicy &policy, qint64 timeMs) const
{
    return compose(m_account.value(), policy, QDateTime::fromMSecsSinceEpoch(timeMs));
}

QString WatermarkTextSource::compose(const AccountSummary::Value &identity,
                                     const WatermarkPolicy &policy, const QDateTime &time)
{
    const QString phone = identity.phone.isEmpty() ? identity.maskedPhone : identity.phone;
    // Short ids stay whole, longer ones keep their end: "AB12CD34" gives "12CD34".
    const QString deviceCode =
        identity.deviceId.size() > 6 ? identity.deviceId.right(6) : identity.deviceId;

    // A missing part is left out rather than leaving a doubled space.
    QStringList parts;
    auto add = [&parts](const QString &part) {
        if (!part.isEmpty())
            parts.append(part);
    };
    add(identity.displayName);
    if (policy.showPhone())
        add(phone);
    if (policy.showDevice())
        add(deviceCode);
    if (policy.showTime())
        add(time.toLocalTime().toString(QStringLiteral("MM-dd HH:mm")));
    return parts.join(QLatin1Char(' '));
}
