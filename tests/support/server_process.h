#pragma once

#include "backend/backend_transport.h"
#include "core/json.h"
#include "support/test_database.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <memory>

// What one HTTPS POST gave: the status (0 when no HTTP answer came), the raw body, the body
// parsed as JSON (null when it is not JSON) and the network error text, if any.
struct PostedAnswer
{
    int httpStatus = 0;
    QByteArray body;
    Json json;
    QString networkError;
};

// POSTs body as application/json to endpoint, trusting caFile in addition to the system
// CAs (TLS errors are never ignored), and waits for the answer on a nested event loop.
PostedAnswer postToBackend(const QUrl &endpoint, const QString &caFile, const QByteArray &body);

// A veltrano-server child process (VELTRANO_SERVER) on a free loopback port with the test
// PKI, and a fresh database of its own or one it shares with other servers (on PostgreSQL,
// with the link secret they share). Stopped when destroyed.
class ServerProcess
{
public:
    ServerProcess();
    explicit ServerProcess(std::shared_ptr<TestDatabase> database);
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Starts the server with extraArguments and waits until it listens. After stop() it
    // may be started again on the same database. False with errorString() on failure.
    bool start(const QStringList &extraArguments = {});
    // start() in two steps, so that several servers can start at once.
    void launch(const QStringList &extraArguments = {});
    bool waitUntilListening();
    // Asks the server to stop (SIGTERM) and waits for it; its stderr stays readable.
    void stop();
    // Ends the server at once (SIGKILL), as a crash would.
    void kill();

    QUrl endpoint() const { return m_endpoint; } // https://127.0.0.1:<port>/backendCore
    QString caFile() const;
    const TestDatabase &database() const { return *m_database; }
    // Everything the server wrote to stderr so far (its request log).
    QString standardError();
    QString errorString() const { return m_errorString; }
    // The running server's process id (0 when it is not running).
    qint64 processId() const { return m_process.processId(); }

    PostedAnswer post(const Json &envelope) const;
    PostedAnswer postBody(const QByteArray &body) const;

private:
    // Waits for the line that says where the server listens.
    bool listens();

    std::shared_ptr<TestDatabase> m_database;
    QProcess m_process;
    QByteArray m_stderr;
    QUrl m_endpoint;
    QString m_errorString;
};

// The client's HTTPS transport to the server, trusting the test CA as the client trusts its
// own backend's.
std::unique_ptr<BackendTransport> clientTransportTo(const ServerProcess &server);
