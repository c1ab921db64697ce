#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariant>
#include <chrono>
#include <functional>
#include <map>

class AccountSummary;
class BackendClient;
class Clock;

// Reacts to the native side's risk notifications: reports each one to the backend, shows
// a short notice, and covers the window while a screen recording runs.
class SecurityGuard : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool riskActive READ riskActive NOTIFY riskActiveChanged)
    Q_PROPERTY(QString riskSource READ riskSource NOTIFY riskActiveChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
public:
    using RiskListener = std::function<void()>;

    // The notice is cleared `noticeTime` after the last risk, as `clock` counts time.
    SecurityGuard(BackendClient &backend, const AccountSummary &account, Clock &clock,
                  std::chrono::milliseconds noticeTime = std::chrono::seconds(3),
                  QObject *parent = nullptr);

    bool riskActive() const { return m_riskActive; }
    QString riskSource() const { return m_riskSource; }
    QString notice() const { return m_notice; }

    // Called once each time the window becomes covered. Returns a handle for removal.
    int addRiskListener(RiskListener listener);
    void removeRiskListener(int handle);

    // Entry point for every call from the native side; only onSecurityRisk is handled.
    void handleNativeCall(const QString &method, const QVariant &arguments);
    void onSecurityRisk(const QVariant &arguments);

signals:
    void riskActiveChanged();
    void noticeChanged();

private:
    void report(const QString &rawType);
    void raiseRisk();
    void showNotice(const QString &text);
    QCoro::Task<> clearNoticeLater(int noticeNumber);
    void setNotice(const QString &text);

    BackendClient &m_backend;
    const AccountSummary &m_account;
    bool m_riskActive = false;
    QString m_riskSource;
    QString m_notice;
    Clock &m_clock;
    const std::chrono::milliseconds m_noticeTime;
    int m_noticeNumber = 0; // of the notice shown last; an older clearing leaves it alone
    std::map<int, RiskListener> m_listeners;
    int m_nextListenerHandle = 1;
};
