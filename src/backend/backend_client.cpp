#include "backend/backend_client.h"

#include "core/clock.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <array>
#include <random>

namespace {

// Read actions that are safe to send a second time after a retryable failure.
constexpr std::array retryableReadActions{
    "resumeAppSession", "getAppBootstrap",    "listMyCourses",      "listClassLearningStats",
    "getWatermarkPolicy", "listLessonSnapshots", "getCourseBundle",
};

// Sign-in and bootstrap answers carry the catalogue collections without the learning
// statistics, which the client loads on its own afterwards.
constexpr std::array deferLearningStatsActions{
    "loginAppAccount", "appLogin", "resumeAppSession", "getAppBootstrap",
};

constexpr int progressProtocol = 2;

template<std::size_t N>
bool contains(const std::array<const char *, N> &actions, const QString &action)
{
    return std::any_of(actions.begin(), actions.end(),
                       [&](const char *name) { return action == QLatin1String(name); });
}

// 350 ms plus 0–249 ms, so that clients failing together do not retry together.
std::chrono::milliseconds retryPause()
{
    std::minstd_rand generator(std::random_device{}());
    return std::chrono::milliseconds(350 + std::uniform_int_distribution<int>(0, 249)(generator));
}

// A coarse timer may fire up to 5 % early; the pause between attempts is a lower bound.
QCoro::Task<> preciseSleep(std::chrono::milliseconds pause)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(pause);
    co_await timer;
}

bool isSessionInvalidCode(const QString &code)
{
    return code == QLatin1String("SESSION_INVALID") || code == QLatin1String("SESSION_REQUIRED");
}

QString logCode(const BackendResult &result)
{
    const QString code = textOf(result, "code");
    if (!code.isEmpty())
        return code;
    return isTrue(result, "success") ? QStringLiteral("OK") : QStringLiteral("BUSINESS_ERROR");
}

} // namespace

BackendClient::BackendClient(std::unique_ptr<BackendTransport> transport, QObject *parent)
    : QObject(parent)
    , m_transport(std::move(transport))
    , m_sleep(&preciseSleep)
{
}

BackendClient::~BackendClient() = default;

void BackendClient::setSleep(Sleep sleep)
{
    m_sleep = std::move(sleep);
}

bool BackendClient::isRetryableRead(const QString &action)
{
    return contains(retryableReadActions, action);
}

QCoro::Task<BackendResult> BackendClient::call(QString action, Json data)
{
    QPointer<BackendClient> self(this);
    const QString requestId = makeRequestId();
    const qint64 startedMs = Clock::system().monotonicMs();
    if (!data.is_object())
        data = Json::object();

    const QString token = textOf(data, "sessionToken", m_sessionToken);
    const int attempts = isRetryableRead(action) ? 2 : 1;
    // The pause is copied into this frame so that a replaced or destroyed one cannot vanish
    // mid-wait; the transport is used only while the client lives.
    BackendTransport *transport = m_transport.get();
    const Sleep sleep = m_sleep;

    BackendResult result;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            co_await sleep(retryPause());
            if (!self)
                break;
        }
        result = co_await transport->exchange(buildEnvelope(action, data, token, requestId));
        if (!self || isTrue(result, "success") || !isTrue(result, "retryable"))
            break;
    }
    result["requestId"] = toStdString(requestId);
    if (!self)
        co_return result;

    // Only the current session expires; an answer to an older or explicitly given token
    // must not sign out whoever is signed in now.
    if (isSessionInvalidCode(textOf(result, "code")) && !token.isEmpty() && token == m_sessionToken)
        emit sessionExpired();

    appendToLog(Json{
        {"requestId", toStdString(requestId)},
        {"action", toStdString(action)},
        {"code", toStdString(logCode(result))},
        {"success", isTrue(result, "success")},
        {"elapsedMs", Clock::system().monotonicMs() - startedMs},
    });
    co_return result;
}

QString BackendClient::makeRequestId() const
{
    const quint32 random = QRandomGenerator::system()->bounded(quint32(0xFFFFFF));
    return QString::number(Clock::system().nowMs(), 36) + u'-' + QString::number(random, 16);
}

Json BackendClient::buildEnvelope(const QString &action, Json data, const QString &token,
                                  const QString &requestId) const
{
    // Later puts replace earlier values in place, so the caller's keys keep their position.
    Json envelope = Json::object();
    envelope["action"] = toStdString(action);
    for (auto it = data.begin(); it != data.end(); ++it)
        envelope[it.key()] = std::move(it.value());
    envelope["sessionToken"] = toStdString(token);
    envelope["requestId"] = toStdString(requestId);
    envelope["progressProtocol"] = progressProtocol;
    if (contains(deferLearningStatsActions, action))
        envelope["deferLearningStats"] = true;
    if (!m_appVersion.isEmpty() && !data.contains("appVersion"))
        envelope["appVersion"] = toStdString(m_appVersion);
    return envelope;
}

void BackendClient::appendToLog(Json entry)
{
    m_requestLog.push_back(std::move(entry));
    while (m_requestLog.size() > requestLogCapacity)
        m_requestLog.pop_front();
}
