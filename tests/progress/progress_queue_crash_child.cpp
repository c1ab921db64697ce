// Submits progress reports to a queue in a loop, for the crash test that kills it at random
// moments. Prints "ready" once running, then the play session of every report whose submit
// has returned, one per line. Nobody is signed in, so nothing is ever delivered.
// Usage: progress_queue_crash_child <application data folder> <run name>

#include "backend/backend_client.h"
#include "core/clock.h"
#include "host/device_channel.h"
#include "progress/progress_queue.h"
#include "progress/progress_queues.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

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

class OfflineTransport final : public BackendTransport
{
public:
    QCoro::Task<Json> exchange(Json) override { co_return Json{{"success", false}}; }
};

// Built outside the coroutine: GCC 12 rejects braced JSON with string literals inside one.
Json report(int sequence, const std::string &playSessionId)
{
    return Json{{"lessonId", "L1"}, {"courseId", "C1"}, {"classId", "K1"},
                {"positionMs", sequence * 1000}, {"durationMs", 2'700'000}, {"watchDeltaMs", 1000},
                {"occurredAtMs", 1'765'800'000'000 + sequence}, {"playSessionId", playSessionId},
                {"deviceId", "DV0123456789ABCDEF"}, {"platform", "windows"},
                {"appVersion", "1.1.15"}, {"flushNow", false}};
}

QCoro::Task<> submitForever(ProgressQueue &queue, QByteArray run)
{
    for (int sequence = 0;; ++sequence) {
        const std::string playSessionId = run.toStdString() + "-" + std::to_string(sequence);
        const Json answer = co_await queue.submit(report(sequence, playSessionId));
        if (!isTrue(answer, "queued")) {
            std::fprintf(stderr, "not stored: %s\n", answer.dump().c_str());
            std::exit(2);
        }
        std::printf("%s\n", playSessionId.c_str());
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data folder> <run name>\n", argv[0]);
        return 2;
    }
    DataFolderHost host(QString::fromLocal8Bit(argv[1]));
    DeviceChannel device(&host);
    BackendClient backend(std::make_unique<OfflineTransport>()); // nobody signs in
    ProgressQueues queues(backend, device, Clock::system());

    std::printf("ready\n");
    std::fflush(stdout);
    QCoro::connect(submitForever(queues.queueFor(QStringLiteral("13800000001")), argv[2]), &app,
                   [] {});
    return app.exec();
}
