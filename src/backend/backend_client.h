#pragma once

#include "backend/backend_transport.h"

#include <QObject>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

// A string-keyed JSON object; `success` is true only for the JSON boolean true.
using BackendResult = Json;

// The one client of the backend's action endpoint. Builds the envelope, retries the
// read actions once, keeps the last calls in a log and announces an expired session.
// Every call completes with a BackendResult; nothing is thrown to callers.
class BackendClient : public QObject
{
    Q_OBJECT
public:
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    explicit BackendClient(std::unique_ptr<BackendTransport> transport, QObject *parent = nullptr);
    ~BackendClient() override;

    QCoro::Task<BackendResult> call(QString action, Json data = Json::object());

    QString sessionToken() const { return m_sessionToken; }
    void setSessionToken(const QString &token) { m_sessionToken = token; }
    QString accountPhone() const { return m_accountPhone; }
    void setAccountPhone(const QString &phone) { m_accountPhone = phone; }
    QString appVersion() const { return m_appVersion; }
    void setAppVersion(const QString &version) { m_appVersion = version; }
    // The two session fields together. A flow takes them before a wait and applies its
    // answer only while they are still the same (no sign-out or other sign-in meanwhile).
    struct Session
    {
        QString phone;
        QString token;
        bool isSignedIn() const { return !phone.isEmpty() && !token.isEmpty(); }
        bool operator==(const Session &) const = default;
    };
    Session session() const { return {m_accountPhone, m_sessionToken}; }
    // Both session fields are set: somebody is signed in.
    bool hasSession() const { return session().isSignedIn(); }

    // The wait between two attempts; replaceable so tests can observe or shorten it.
    void setSleep(Sleep sleep);

    // The last calls, oldest first: requestId, action, code, success, elapsedMs.
    const std::deque<Json> &requestLog() const { return m_requestLog; }
    static constexpr std::size_t requestLogCapacity = 50;

    static bool isRetryableRead(const QString &action);

signals:
    void sessionExpired();

private:
    QString makeRequestId() const;
    Json buildEnvelope(const QString &action, Json data, const QString &token,
                       const QString &requestId) const;
    void appendToLog(Json entry);

    std::unique_ptr<BackendTransport> m_transport;
    Sleep m_sleep;
    std::deque<Json> m_requestLog;
    QString m_sessionToken;
    QString m_accountPhone;
    QString m_appVersion;
};
