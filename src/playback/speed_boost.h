#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class PlayerEngineController;
class PolicyHolder;

// The long-press speed-up of a study page: while a press holds, the lesson plays at the
// policy's long-press rate; sliding the finger on locks that rate after the release; the
// rate from before comes back when the press ends (or, when locked, on a tap of the chip).
// A lesson switch ends it and gives the new lesson the rate from before.
class SpeedBoost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool boosting READ boosting NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    // "2.0x 长按加速", or "2.0x 已锁定 · 点按恢复" when locked; "" while not boosting.
    Q_PROPERTY(QString chipText READ chipText NOTIFY changed)
public:
    SpeedBoost(PlayerEngineController &player, const PolicyHolder &policy, QObject *parent = nullptr);

    bool boosting() const { return m_boosting; }
    bool locked() const { return m_locked; }
    QString chipText() const;

    void start();
    void lock();
    // Ends a boost that is not locked; `force` ends a locked one too.
    void end(bool force);

signals:
    void changed();

private:
    void onLessonSwitched();
    void requestRate(double rate);
    // Applies the newest wanted rate, one engine call at a time, so that a quick release
    // never lands before the press it ends.
    QCoro::Task<> applyWantedRates();
    void setState(bool boosting, bool locked);

    PlayerEngineController &m_player;
    const PolicyHolder &m_policy;
    bool m_boosting = false;
    bool m_locked = false;
    double m_boostRate = 2.0;
    std::optional<double> m_rateBefore;
    std::optional<double> m_wantedRate;
    bool m_applying = false;
};
