// The fault soak: the real client (transport, backend client, progress queues, the playback
// controller on the mpv engine) plays lessons from veltrano-server for MINUTES while the
// driver kills the server (SIGKILL) and starts it again every 60–120 s, a relay in front of
// it cuts answers off mid-way, and media links live only 60 s. At the end every progress
// report the client saw accepted must be stored by the server exactly once (by eventId), and
// the client's memory after the first 5 minutes may grow by less than 10 %. Runs shorter than
// 10 minutes measure from half the run and only print the growth: their baseline still holds
// the warm-up (caches, the engine's first allocations). Prints the figures; exits 1 when a
// check fails.
#include "backend/https_transport.h"
#include "media/malloc_arenas.h"
#include "progress/progress_queue_file.h"
#include "support/server_process.h"
#include "support/server_student.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <signal.h>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

const QString phone = ServerStudent::phone;
// Lessons that play; the demo's deliberate refusals (encrypted only, nothing published,
// update required) would only show up as failed starts.
const QStringList lessons = {"C27-COMM-L01", "C27-COMM-L02", "C27-COMM-L03", "C27-COMM-L04",
                             "C27-COMM-L09", "C27-COMM-L10"};

QRandomGenerator &randomness() { return *QRandomGenerator::global(); }

// Runs the event loop until `done` holds or the time is up.
template <typename Predicate>
bool waitFor(Predicate done, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// A TCP relay on loopback in front of the server (TLS passes through untouched). It follows
// the server to its new port after a restart and cuts one connection in `cutOneIn` off after a
// random number of answer bytes, as a dropped connection does. The client keeps connections
// alive across calls, so a cut lands in the middle of some later answer, not only the first.
class CuttingRelay : public QObject
{
public:
    explicit CuttingRelay(int cutOneIn) : m_cutOneIn(cutOneIn)
    {
        connect(&m_listener, &QTcpServer::newConnection, this, &CuttingRelay::accept);
        if (!m_listener.listen(QHostAddress::LocalHost))
            qFatal("the relay cannot listen");
    }
    quint16 port() const { return m_listener.serverPort(); }
    void setTarget(quint16 port) { m_target = port; }
    int cuts() const { return m_cuts; }
    int connections() const { return m_connections; }

private:
    void accept()
    {
        while (QTcpSocket *client = m_listener.nextPendingConnection()) {
            auto *server = new QTcpSocket(client);
            ++m_connections;
            // Bytes of the answer to let through before cutting; -1 never cuts.
            auto allowance = std::make_shared<qint64>(
                int(randomness().bounded(m_cutOneIn)) == 0 ? qint64(randomness().bounded(1, 6'000)) : -1);
            const auto end = [client] { client->abort(); client->deleteLater(); };
            connect(client, &QTcpSocket::readyRead, server,
                    [client, server] { server->write(client->readAll()); });
            connect(server, &QTcpSocket::connected, server,
                    [client, server] { server->write(client->readAll()); });
            connect(server, &QTcpSocket::readyRead, client, [this, client, server, allowance, end] {
                QByteArray bytes = server->readAll();
                if (*allowance >= 0 && bytes.size() >= *allowance) {
                    client->write(bytes.left(*allowance));
                    client->flush();
                    ++m_cuts;
                    end();
                    return;
                }
                if (*allowance >= 0)
                    *allowance -= bytes.size();
                client->write(bytes);
            });
            connect(server, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            connect(server, &QTcpSocket::errorOccurred, client, [client](QAbstractSocket::SocketError error) {
                if (error != QAbstractSocket::RemoteHostClosedError)
                    client->abort();
            });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            server->connectToHost(QHostAddress::LocalHost, m_target);
        }
    }

    QTcpServer m_listener;
    quint16 m_target = 0;
    const int m_cutOneIn;
    int m_cuts = 0;
    int m_connections = 0;
};

QStringList serverArguments(const QString &mediaDir)
{
    return {QStringLiteral("--seed-demo"), QStringLiteral("--media-dir"), mediaDir,
            QStringLiteral("--media-link-ttl"), QStringLiteral("60")};
}

// The demo student around the real engine, through the relay.
std::unique_ptr<BackendTransport> relayedTransport(quint16 port)
{
    HttpsTransport::Settings settings;
    settings.endpoint = QUrl(QStringLiteral("https://127.0.0.1:%1/backendCore").arg(port));
    settings.extraCaFile = TestPki::caFile();
    settings.connectTimeout = 5s;
    settings.headersTimeout = 10s;
    settings.bodyTimeout = 10s;
    return std::make_unique<HttpsTransport>(settings);
}

// How many rows of the server's progress events each accepted event id has.
QHash<QString, int> storedCounts(const TestDatabase &database)
{
    QHash<QString, int> counts;
    for (const QVariantList &row : database.rows(QStringLiteral(
             "SELECT event_id, COUNT(*) FROM progress_events GROUP BY account_ref, event_id")))
        counts[row.at(0).toString()] += row.at(1).toInt();
    return counts;
}

} // namespace

int main(int argc, char *argv[])
{
    limitMallocArenas(); // as the client does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const double minutes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 0;
    const QString mediaDir = qEnvironmentVariable("VELTRANO_TEST_MEDIA");
    if (minutes <= 0 || mediaDir.isEmpty()) {
        std::fprintf(stderr, "usage: soak_client MINUTES (with VELTRANO_SERVER, VELTRANO_TEST_PKI, "
                             "VELTRANO_TEST_MEDIA set)\n");
        return 2;
    }
    const qint64 runMs = qint64(minutes * 60'000);
    const qint64 baselineAtMs = std::min<qint64>(5 * 60'000, runMs / 2);

    ServerProcess server;
    if (!server.start(serverArguments(mediaDir))) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    CuttingRelay relay(3);
    relay.setTarget(server.endpoint().port());

    int restarts = 0;
    QTimer restartTimer;
    restartTimer.setSingleShot(true);
    const auto scheduleRestart = [&] { restartTimer.start(int(randomness().bounded(60'000, 120'001))); };
    QObject::connect(&restartTimer, &QTimer::timeout, [&] {
        ::kill(pid_t(server.processId()), SIGKILL);
        server.stop();
        if (!server.start(serverArguments(mediaDir)))
            qFatal("the server did not start again: %s", qPrintable(server.errorString()));
        relay.setTarget(server.endpoint().port());
        ++restarts;
        scheduleRestart();
    });

    ServerStudent client(relayedTransport(relay.port()));
    QSet<QString> accepted;
    int acceptedTwice = 0;
    QObject::connect(&client.queues, &ProgressQueues::progressSynchronised, [&](const Json &record) {
        const QString eventId = textOf(record, "eventId");
        if (accepted.contains(eventId))
            ++acceptedTwice;
        accepted.insert(eventId);
    });

    QElapsedTimer clock;
    clock.start();
    if (!waitFor([&] { return client.signIn(); }, 60s)) {
        std::fprintf(stderr, "soak: could not sign in\n");
        return 1;
    }
    scheduleRestart();

    qint64 baselineKiB = 0;
    qint64 peakAfterBaselineKiB = 0;
    int plays = 0;
    int playErrors = 0;
    while (clock.elapsed() < runMs) {
        client.open(QStringLiteral("C27-COMM"), lessons.at(randomness().bounded(int(lessons.size()))));
        ++plays;
        const bool ready = waitFor([&] { return client.controller->ready() || client.controller->hasError(); }, 60s)
            && client.controller->ready();
        if (!ready) {
            ++playErrors;
            std::fprintf(stderr, "soak: a lesson did not start: %s\n",
                         qPrintable(client.controller->errorText()));
        }
        const qint64 playUntil = std::min(runMs, clock.elapsed() + randomness().bounded(30'000, 90'001));
        waitFor([&] {
            if (clock.elapsed() >= baselineAtMs) {
                const qint64 now = residentKiB();
                baselineKiB = baselineKiB ? baselineKiB : now;
                peakAfterBaselineKiB = std::max(peakAfterBaselineKiB, now);
            }
            return clock.elapsed() >= playUntil;
        }, std::chrono::milliseconds(playUntil - clock.elapsed() + 1000));
        client.controller->close();
        waitFor([] { return false; }, 500ms); // the closing report reaches the queue
        client.controller.reset();
        client.submitted.clear(); // the growth check measures the client, not this list
    }
    restartTimer.stop();

    // Everything still queued goes out to the server that now stays up.
    ProgressQueue &queue = client.queues.queueFor(phone);
    const bool drained = waitFor([&] { return QCoro::waitFor(queue.flush(true)).isEmpty(); }, 120s);
    // Records the server refused stay in the file, marked; they were never accepted.
    const size_t leftInQueue =
        ProgressQueueFile(client.dataDir.filePath("learning/progress-" + phone + ".json")).load().size();
    const QHash<QString, int> stored = storedCounts(server.database());
    int missing = 0;
    int duplicated = 0;
    for (const QString &eventId : accepted) {
        const int count = stored.value(eventId);
        missing += count == 0;
        duplicated += count > 1;
    }
    const bool memoryChecked = runMs >= 10 * 60'000;
    const double growth = baselineKiB ? 100.0 * double(peakAfterBaselineKiB - baselineKiB) / double(baselineKiB) : 0;
    std::printf("soak: %.1f min, %d server kills, %d of %d connections cut by the relay, %d lesson plays"
                " (%d did not start), queue drained: %s (%zu records left, refused)\n",
                double(clock.elapsed()) / 60'000, restarts, relay.cuts(), relay.connections(), plays, playErrors,
                drained ? "yes" : "no", leftInQueue);
    std::printf("  progress reports accepted: %lld (accepted twice: %d), stored: missing %d,"
                " more than once %d\n",
                static_cast<long long>(accepted.size()), acceptedTwice, missing, duplicated);
    std::printf("  client memory: %lld KiB at %.1f min, peak after it %lld KiB (%+.1f %%%s)\n",
                static_cast<long long>(baselineKiB), double(baselineAtMs) / 60'000,
                static_cast<long long>(peakAfterBaselineKiB), growth,
                memoryChecked ? "" : ", not checked in a run under 10 min");
    const bool passed = drained && missing == 0 && duplicated == 0 && !accepted.isEmpty()
        && (!memoryChecked || growth < 10.0);
    std::printf("soak: %s\n", passed ? "passed" : "FAILED");
    return passed ? 0 : 1;
}
