/*
 * Raises the playback rate for a long press and puts the former rate back afterwards. start
 * remembers the rate, lock makes the boost outlast an unforced end, and end restores it. The shown
 * state changes immediately, while the rates go through requestRate to one coroutine that applies
 * them in turn. A lesson switch ends the boost without that coroutine.
 */
#include "playback/speed_boost.h"

#include "catalogue/policy_holder.h"
#include "playback/playback_logging.h"
#include "playback/player_engine_controller.h"

#include <QPointer>

SpeedBoost::SpeedBoost(PlayerEngineController &player, const PolicyHolder &policy, QObject *parent)
    : QObject(parent), m_player(player), m_policy(policy)
{
    connect(&m_player, &PlayerEngineController::lessonSwitched, this, &SpeedBoost::onLessonSwitched);
}

QString SpeedBoost::chipText() const
{
    if (!m_boosting)
        return QString();
    const QString rate = QString::number(m_boostRate, 'f', 1) + QLatin1Char('x');
    return rate + (m_locked ? QStringLiteral(" 已锁定 · 点按恢复") : QStringLiteral(" 长按加速"));
}

void SpeedBoost::start()
{
    if (!m_player.ready() || m_boosting)
        return;
    m_rateBefore = m_player.rate()->value();
    m_boostRate = m_policy.policy().longPressRate();
    setState(true, false);
    requestRate(m_boostRate);
}

void SpeedBoost::lock()
{
    if (m_player.ready() && m_boosting && !m_locked)
        setState(true, true);
}

void SpeedBoost::end(bool force)
{
    // A locked boost ignores the plain end and needs force.
    if (!m_player.ready() || !m_boosting || (m_locked && !force))
        return;
    setState(false, false);
    requestRate(m_rateBefore.value_or(1.0));
}

void SpeedBoost::onLessonSwitched()
{
    // Dropped first, so a running applyWantedRates does not carry a rate over to the new lesson.
    m_wantedRate.reset();
    if (m_boosting)
        m_player.rate()->setValue(m_rateBefore.value_or(1.0));
    m_rateBefore.reset();
    setState(false, false);
}

void SpeedBoost::requestRate(double rate)
{
    m_wantedRate = rate;
    // While setRate is suspended, a request only replaces m_wantedRate and the running loop picks
    // it up; a quick start and end thus cannot overlap.
    if (!m_applying)
        QCoro::connect(applyWantedRates(), this, [] {});
}

QCoro::Task<> SpeedBoost::applyWantedRates()
{
    QPointer<SpeedBoost> self(this);
    m_applying = true;
    while (self && m_wantedRate) {
        const double rate = *m_wantedRate;
        m_wantedRate.reset();
        bool refused = false;
        try {
            co_await m_player.setRate(rate);
        } catch (const VideoEngineError &) {
            // Only noted here; the check below asks whether this boost is still on, since end or a
            // lesson switch may have come during the wait.
            refused = true;
        }
        // A source that cannot play the boosted rate keeps its rate; the boost is over.
        if (refused && self && m_boosting && rate == m_boostRate) {
            qCInfo(lcPlaybackControls) << "long-press rate refused by the source:" << rate;
            setState(false, false);
        }
    }
    if (self)
        m_applying = false;
}

void SpeedBoost::setState(bool boosting, bool locked)
{
    if (boosting == m_boosting && locked == m_locked)
        return;
    m_boosting = boosting;
    m_locked = locked;
    emit changed();
}
