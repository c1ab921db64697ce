#include "backend/https_transport.h"

#include "backend/backend_logging.h"
#include "backend/http_response_reader.h"
#include "backend/verified_tls_configuration.h"

#include <QSslSocket>
#include <QTimer>

#include <coroutine>
#include <optional>

namespace {

Json failure(const char *code, const char *msg)
{
    return Json{{"success", false}, {"code", code}, {"msg", msg}};
}

Json retryableFailure(const char *code, const char *msg)
{
    Json result = failure(code, msg);
    result["retryable"] = true;
    return result;
}

Json timeoutFailure() { return retryableFailure("NETWORK_TIMEOUT", "连接超时，请检查网络后重试"); }
Json tlsFailure() { return failure("TLS_FAILED", "安全连接失败，请检查设备时间或切换网络"); }
Json networkFailure() { return retryableFailure("NETWORK_UNAVAILABLE", "网络连接失败，请检查网络后重试"); }
Json formatFailure() { return retryableFailure("INVALID_RESPONSE", "服务响应异常，请稍后重试"); }
Json otherFailure() { return failure("REQUEST_FAILED", "请求未完成，请稍后重试"); }

// The fixed answer for an HTTP error status whose body gave nothing usable.
Json statusFailure(int status)
{
    const auto row = [status](const char *code, bool retryable, const char *msg) {
        return Json{{"success", false}, {"code", code}, {"httpStatus", status},
                    {"retryable", retryable}, {"msg", msg}};
    };
    if (status == 401)
        return row("HTTP_UNAUTHORIZED", false, "服务认证失败，请重新登录");
    if (status == 429)
        return row("SERVICE_BUSY", true, "服务繁忙，请稍后重试");
    if (status >= 500)
        return row("SERVICE_UNAVAILABLE", true, "服务暂时不可用，请稍后重试");
    return row("HTTP_ERROR", false, "请求失败，请稍后重试");
}

// The answer object: UTF-8 JSON, possibly a gateway object whose `body` text holds the
// real answer. nullopt when the bytes are not UTF-8, not JSON or not an object.
std::optional<Json> decodeAnswer(const QByteArray &bytes)
{
    std::optional<Json> value = parseJson(bytes);
    if (value && value->is_object()) {
        const auto inner = value->find("body");
        if (inner != value->end() && inner->is_string()) {
            const auto &text = inner->get_ref<const std::string &>();
            value = parseJson(QByteArray(text.data(), qsizetype(text.size())));
        }
    }
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

// An error status answer: the backend's own failure object when the body holds one with a
// code, else the fixed object for the status.
Json errorStatusResult(int status, const std::optional<QByteArray> &body)
{
    std::optional<Json> answer = body ? decodeAnswer(*body) : std::nullopt;
    if (!answer || !answer->contains("code") || answer->at("code").is_null())
        return statusFailure(status);
    (*answer)["success"] = false;
    (*answer)["httpStatus"] = status;
    (*answer)["retryable"] = status == 429 || status >= 500;
    return *answer;
}

// How a socket failure without a usable answer reaches the caller:
// - SslHandshakeFailedError (untrusted or invalid certificate, a peer that speaks no TLS)
//   → TLS_FAILED, not retried;
// - refused, host not found, remote closed, a network-level error (no route, reset) and
//   the proxy connection equivalents → NETWORK_UNAVAILABLE;
// - SocketTimeoutError → NETWORK_TIMEOUT (our own step limits are checked before this);
// - everything else (local resource or configuration errors, an internal TLS library
//   error, proxy protocol or authentication errors) → REQUEST_FAILED.
Json socketFailure(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::SslHandshakeFailedError:
        return tlsFailure();
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyNotFoundError:
        return networkFailure();
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return timeoutFailure();
    default:
        return otherFailure();
    }
}

constexpr qint64 readSliceBytes = 256 * 1024;

QByteArray requestBytes(const QUrl &endpoint, const QByteArray &body)
{
    QByteArray host = endpoint.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (endpoint.port(443) != 443)
        host += ':' + QByteArray::number(endpoint.port());
    QByteArray target = endpoint.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (endpoint.hasQuery())
        target += '?' + endpoint.query(QUrl::FullyEncoded).toLatin1();
    return "POST " + target + " HTTP/1.1\r\nHost: " + host
        + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(body.size())
        + "\r\nAccept: application/json\r\nConnection: close\r\n\r\n" + body;
}

// Wakes the exchange when its socket makes progress, fails or closes, or when the current
// step's time limit runs out.
class SocketProgress
{
public:
    explicit SocketProgress(QSslSocket &socket)
    {
        m_timer.setSingleShot(true);
        // A coarse timer may fire up to 5 % early; a step gets at least its whole limit.
        m_timer.setTimerType(Qt::PreciseTimer);
        const auto wake = [this] { wakeUp(); };
        QObject::connect(&socket, &QSslSocket::encrypted, &m_timer, wake);
        QObject::connect(&socket, &QSslSocket::encryptedBytesWritten, &m_timer, wake);
        QObject::connect(&socket, &QIODevice::readyRead, &m_timer, wake);
        QObject::connect(&socket, &QAbstractSocket::disconnected, &m_timer, wake);
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &m_timer,
                         [this](QAbstractSocket::SocketError error) {
                             if (!m_error)
                                 m_error = error;
                             wakeUp();
                         });
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_timedOut = true;
            wakeUp();
        });
    }
    SocketProgress(const SocketProgress &) = delete;
    SocketProgress &operator=(const SocketProgress &) = delete;

    void startStep(std::chrono::milliseconds limit)
    {
        m_timedOut = false;
        m_timer.start(limit);
    }
    bool timedOut() const { return m_timedOut; }
    std::optional<QAbstractSocket::SocketError> error() const { return m_error; }

    struct Awaiter
    {
        SocketProgress &progress;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { progress.m_waiter = waiter; }
        void await_resume() const noexcept {}
    };
    // Suspends until the next wake-up.
    Awaiter next() { return Awaiter{*this}; }

private:
    void wakeUp()
    {
        if (!m_waiter)
            return;
        // Resumed from the event loop, never inside a socket signal, so that the exchange
        // may destroy its socket as soon as it ends.
        QMetaObject::invokeMethod(
            &m_timer, [waiter = std::exchange(m_waiter, {})] { waiter.resume(); },
            Qt::QueuedConnection);
    }

    QTimer m_timer;
    std::coroutine_handle<> m_waiter;
    bool m_timedOut = false;
    std::optional<QAbstractSocket::SocketError> m_error;
};

bool requestSent(const QSslSocket &socket)
{
    return socket.isEncrypted() && socket.bytesToWrite() == 0 && socket.encryptedBytesToWrite() == 0;
}

} // namespace

HttpsTransport::HttpsTransport(Settings settings)
    : m_settings(std::move(settings))
{
}

QCoro::Task<Json> HttpsTransport::exchange(Json envelope)
{
    // Everything needed is copied before the first wait: the transport may be destroyed
    // while an exchange is in flight.
    const Settings settings = m_settings;
    const QByteArray request = requestBytes(settings.endpoint, dumpJson(envelope));
    // The first exchange waits here for the system store to be read.
    const QSslConfiguration tls = co_await verifiedTlsConfiguration(settings.extraCaFile);

    // One socket per exchange: a connection is never reused, and a request is never sent
    // again behind the caller's back (only the client decides about a second attempt).
    QSslSocket socket;
    socket.setSslConfiguration(tls);
    // Read in bounded slices: the reader's caps only help when the socket does not buffer
    // an unbounded answer first.
    socket.setReadBufferSize(readSliceBytes);
    SocketProgress progress(socket);
    HttpResponseReader reader;

    enum class Step { Connect, Headers, Body } step = Step::Connect;
    progress.startStep(settings.connectTimeout);
    socket.connectToHostEncrypted(settings.endpoint.host(), quint16(settings.endpoint.port(443)));
    socket.write(request); // queued until the handshake is done
    for (;;) {
        reader.feed(socket.readAll());
        if (step == Step::Connect && (requestSent(socket) || reader.state() != HttpResponseReader::State::Head)) {
            step = Step::Headers;
            progress.startStep(settings.headersTimeout);
        }
        if (step == Step::Headers && reader.state() != HttpResponseReader::State::Head) {
            step = Step::Body;
            progress.startStep(settings.bodyTimeout);
        }
        if (socket.state() == QAbstractSocket::UnconnectedState)
            reader.finishAtClose();
        if (reader.isFinished() || progress.timedOut() || socket.state() == QAbstractSocket::UnconnectedState)
            break;
        co_await progress.next();
    }
    const QString failureText = socket.errorString();
    socket.abort();

    const QString action = textOf(envelope, "action");
    const bool answered = reader.state() == HttpResponseReader::State::Done;
    if (reader.state() == HttpResponseReader::State::Oversized)
        qCWarning(lcTransport) << "answer to" << action << "exceeds the size limits";
    if (reader.hasStatus() && reader.status() >= 400)
        co_return errorStatusResult(reader.status(), answered ? std::optional(reader.body()) : std::nullopt);
    if (answered) {
        if (std::optional<Json> answer = decodeAnswer(reader.body()))
            co_return std::move(*answer);
        qCWarning(lcTransport) << "answer to" << action << "is not a JSON object";
        co_return formatFailure();
    }
    if (reader.state() == HttpResponseReader::State::Oversized)
        co_return formatFailure();
    if (reader.state() == HttpResponseReader::State::Malformed) {
        qCWarning(lcTransport) << "malformed HTTP answer to" << action;
        co_return otherFailure();
    }
    if (progress.timedOut()) {
        qCWarning(lcTransport) << "exchange for" << action << "timed out";
        co_return timeoutFailure();
    }
    if (!progress.error()) { // closed without an error report, before the answer was complete
        qCWarning(lcTransport) << "connection closed before the answer to" << action << "was complete";
        co_return networkFailure();
    }
    qCWarning(lcTransport) << "exchange for" << action << "failed:" << *progress.error() << failureText;
    co_return socketFailure(*progress.error());
}
