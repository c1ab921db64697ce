// Submits progress reports to a queue in a loop, for the crash test that kills it at random
// moments. The reports alternate between two play sessions of one lesson, so that they merge
// into stored records, and every report asks for a flush to a backend that accepts every
// third request, so that records are also delivered and removed. Prints, one per line:
//   ready                              once running
//   acked <play session> <watchDeltaMs> when a submit has returned
//   sent <eventId> <play session> <watchDeltaMs>
//                                      when the backend is about to accept a record
//   delivered <eventId>                when the queue has removed a delivered record
// Usage: progress_queue_crash_child <application data folder>

#include "backend/backend_client.h"
#include "core/clock.h"
#include "host/device_channel.h"
#include "progress/progress_queue.h"
#include "progress/progress_queues.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

const QString phone = QStringLiteral("13800000001");
constexpr qint64 watchDeltaMs = 1000;

// The child starts a thousand times, so it links nothing but the queue: these two stand in
// for the test-support fakes, which pull in far more libraries.
class DataFolderHost final : public DeviceHost
{
public:
    explicit DataFolderHost(QString path) : m_path(std::move(path)) {}
    QCoro::Task<DeviceReply> invoke(QString method, QVariantMap) override
    {
        if (method == QLatin1String("getApplicationDataPath"))
            co_return DeviceReply::of(m_path);
        co_return DeviceReply::failure(DeviceError::Kind::MissingHandler);
    }

private:
    QString m_path;
};

void printLine(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Refuses two requests, accepts the third, and so on. A record is written down as sent
// before the answer leaves, so the test knows of every record the backend may hold.
class EveryThirdTransport final : public BackendTransport
{
public:
    QCoro::Task<Json> exchange(Json envelope) override
    {
        if (++m_requests % 3 != 0)
            co_return Json{{"success", false}, {"code", "NETWORK_TIMEOUT"}, {"retryable", true}};
        printLine("sent " + envelope.value("eventId", std::string()) + " "
                  + envelope.value("playSessionId", std::string()) + " "
                  + std::to_string(envelope.value("watchDeltaMs", qint64(0))));
        co_return Json{{"success", true}};
    }

private:
    int m_requests = 0;
};

// Built outside the coroutine: GCC 12 rejects braced JSON with string literals inside one.
Json report(int sequence, const std::string &playSessionId)
{
    return Json{{"lessonId", "L1"}, {"courseId", "C1"}, {"classId", "K1"},
                {"positionMs", sequence * 1000}, {"durationMs", 2'700'000},
                {"watchDeltaMs", watchDeltaMs}, {"occurredAtMs", Clock::system().nowMs()},
                {"playSessionId", playSessionId}, {"deviceId", "DV0123456789ABCDEF"},
                {"platform", "windows"}, {"appVersion", "1.1.15"}, {"flushNow", true}};
}

QCoro::Task<> submitForever(ProgressQueue &queue)
{
    for (int sequence = 0;; ++sequence) {
        const std::string playSessionId = sequence % 2 == 0 ? "ps-A" : "ps-B";
        const Json answer = co_await queue.submit(report(sequence, playSessionId));
        if (!isTrue(answer, "queued") && !isTrue(answer, "success")) {
            std::fprintf(stderr, "not stored: %s\n", answer.dump().c_str());
            std::exit(2);
        }
        printLine("acked " + playSessionId + " " + std::to_string(watchDeltaMs));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    DataFolderHost host(QString::fromLocal8Bit(argv[1]));
    DeviceChannel device(&host);
    BackendClient backend(std::make_unique<EveryThirdTransport>());
    backend.setAccountPhone(phone);
    backend.setSessionToken(QStringLiteral("token"));
    ProgressQueues queues(backend, device, Clock::system());
    QObject::connect(&queues, &ProgressQueues::progressSynchronised, [](const Json &record) {
        printLine("delivered " + record.value("eventId", std::string()));
    });

    printLine("ready");
    QCoro::connect(submitForever(queues.queueFor(phone)), &app, [] {});
    return app.exec();
}
