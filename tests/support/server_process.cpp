/*
 * Runs a server executable as a child process and exchanges HTTPS requests with it. launch()
 * builds the command line and starts the process, waitUntilListening() reads its stdout until a
 * line gives the address for m_endpoint, and the post methods then send there through
 * postToBackend(). A failure in launch() is left in m_errorString, where the wait finds it, so
 * launch() has to come first. Stderr is gathered in m_stderr, also across restarts, because each
 * read empties the process's own buffer.
 */
#include "support/server_process.h"

#include "backend/https_transport.h"
#include "support/test_pki.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

namespace {

// Limits for a loaded two-core machine; no product rule depends on them.
constexpr int startLimitMs = 30'000;
constexpr int stopLimitMs = 10'000;
constexpr int postLimitMs = 30'000;

} // namespace

PostedAnswer postToBackend(const QUrl &endpoint, const QString &caFile, const QByteArray &body)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Added to a copy of the default configuration, so only this request trusts the extra CA.
    tls.addCaCertificates(caFile);
    QNetworkRequest request(endpoint);
    request.setSslConfiguration(tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json; charset=utf-8"));

    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The reply is the timer's context, so deleting the reply also cancels the timeout. An abort
    // emits finished(), which ends the loop below.
    QTimer::singleShot(postLimitMs, reply, &QNetworkReply::abort);
    if (!reply->isFinished())
        loop.exec();

    PostedAnswer answer;
    answer.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    // Parsing runs without exceptions: text that is not JSON, an empty body included, comes back
    // as a discarded value, which becomes null below.
    answer.json = Json::parse(answer.body.constBegin(), answer.body.constEnd(), nullptr, false);
    if (answer.json.is_discarded())
        answer.json = nullptr;
    // Qt also reports an error for an HTTP status such as 404, so the text is kept only when no
    // status arrived at all.
    if (reply->error() != QNetworkReply::NoError && answer.httpStatus == 0)
        answer.networkError = reply->errorString();
    delete reply;
    return answer;
}

ServerProcess::ServerProcess() : ServerProcess(std::make_shared<TestDatabase>()) {}

ServerProcess::ServerProcess(std::shared_ptr<TestDatabase> database) : m_database(std::move(database))
{
    m_process.setProgram(qEnvironmentVariable("VELTRANO_SERVER"));
}

ServerProcess::~ServerProcess() { stop(); }

QString ServerProcess::caFile() const { return TestPki::caFile(); }

bool ServerProcess::start(const QStringList &extraArguments)
{
    launch(extraArguments);
    return waitUntilListening();
}

void ServerProcess::launch(const QStringList &extraArguments)
{
    // An error left from an earlier start would make waitUntilListening() give up at once.
    m_errorString.clear();
    if (m_process.program().isEmpty()) {
        m_errorString = QStringLiteral("VELTRANO_SERVER is not set");
        return;
    }
    if (!m_database->isValid()) {
        m_errorString = m_database->errorString();
        return;
    }
    QStringList arguments{
        QStringLiteral("--database"), m_database->argument(),
        QStringLiteral("--port"), QStringLiteral("0"),
        QStringLiteral("--cert"), TestPki::dir() + QStringLiteral("/server.pem"),
        QStringLiteral("--key"), TestPki::dir() + QStringLiteral("/server.key"),
    };
    // Servers sharing a database sign links with one secret.
    if (m_database->isShared() && !extraArguments.contains(QStringLiteral("--media-secret-file")))
        arguments << QStringLiteral("--media-secret-file") << m_database->secretFile();
    m_process.setArguments(arguments + extraArguments);
    m_process.start();
}

bool ServerProcess::waitUntilListening()
{
    if (!m_errorString.isEmpty())
        return false;
    if (listens())
        return true;
    // The process is ended before its stderr is read, so the error text holds everything it wrote,
    // and a server that hangs does not stay behind.
    stop();
    m_errorString += QStringLiteral("\nserver stderr:\n") + standardError();
    return false;
}

bool ServerProcess::listens()
{
    const QByteArray prefix = QByteArrayLiteral("listening on ");
    const QDeadlineTimer deadline(startLimitMs);
    while (!deadline.hasExpired()) {
        // Complete lines are used up before the process state is looked at, so an address printed
        // just before an exit is still found. Other lines are skipped, and a partial line waits
        // for the next round.
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith(prefix)) {
                m_endpoint = QUrl(QString::fromUtf8(line.mid(prefix.size())) + "/backendCore");
                return true;
            }
        }
        if (m_process.state() == QProcess::NotRunning) {
            m_errorString = QStringLiteral("the server exited before listening");
            return false;
        }
        // The time may run out between the loop's check and this call; the wait is then 1 ms, and
        // the next check ends the loop.
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    m_errorString = QStringLiteral("the server did not listen in time");
    return false;
}

void ServerProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(stopLimitMs);
    m_stderr += m_process.readAllStandardError();
}

void ServerProcess::stop()
{
    // For a process that is not running only the remaining stderr is collected, so the destructor
    // may follow an explicit stop(). A server that ignores the request for 10 seconds is killed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(stopLimitMs)) {
            m_process.kill();
            m_process.waitForFinished(stopLimitMs);
        }
    }
    m_stderr += m_process.readAllStandardError();
}

QString ServerProcess::standardError()
{
    m_stderr += m_process.readAllStandardError();
    return QString::fromUtf8(m_stderr);
}

PostedAnswer ServerProcess::post(const Json &envelope) const
{
    return postBody(QByteArray::fromStdString(envelope.dump()));
}

PostedAnswer ServerProcess::postBody(const QByteArray &body) const
{
    return postToBackend(m_endpoint, caFile(), body);
}

std::unique_ptr<BackendTransport> clientTransportTo(const ServerProcess &server)
{
    HttpsTransport::Settings settings;
    settings.endpoint = server.endpoint();
    settings.extraCaFile = server.caFile();
    return std::make_unique<HttpsTransport>(settings);
}
