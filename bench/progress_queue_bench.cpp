// Submitting a report to a queue that already holds 1,000 records, against a bare write,
// flush to disk and rename of the same file content. The queue's own work (merge search,
// encoding, bookkeeping) should add at most a fifth: the printed ratio's goal is <= 1.2x.

#include "backend/backend_client.h"
#include "core/clock.h"
#include "host/device_channel.h"
#include "progress/progress_queue.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int storedRecords = 1000;
const QString phone = QStringLiteral("13800000001");

class UnusedTransport final : public BackendTransport
{
public:
    QCoro::Task<Json> exchange(Json) override { co_return Json{{"success", false}}; }
};

// A native side that knows only the application data folder.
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

Json report(int sequence, const std::string &playSessionId)
{
    return Json{{"lessonId", "L-" + std::to_string(sequence % 40)},
                {"courseId", "C-27-communication"}, {"classId", "K-27-1"},
                {"positionMs", 1'200'000 + sequence}, {"durationMs", 2'700'000},
                {"watchDeltaMs", 1}, {"occurredAtMs", 1'765'800'000'000 + sequence},
                {"playSessionId", playSessionId}, {"deviceId", "DV0123456789ABCDEF"},
                {"platform", "windows"}, {"appVersion", "1.1.15"}, {"flushNow", false}};
}

// A queue folder whose file holds `storedRecords` records of distinct play sessions; the
// last one belongs to the play session the benchmark keeps reporting for, so every submit
// merges into it and the file keeps its length.
struct QueueFolder
{
    QueueFolder()
    {
        Json records = Json::array();
        for (int i = 0; i < storedRecords; ++i) {
            Json record = report(i, i + 1 == storedRecords ? "play-now" : "play-" + std::to_string(i));
            record["phone"] = phone.toStdString();
            record["eventId"] = "p1765800000000000_" + std::to_string(1'000'000 + i);
            records.push_back(std::move(record));
        }
        content = dumpJson(records);
        std::filesystem::create_directories(dir.path().toStdString() + "/learning");
        QFile file(filePath());
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            content.clear();
    }
    QString filePath() const { return dir.path() + "/learning/progress-" + phone + ".json"; }

    QTemporaryDir dir;
    QByteArray content;
};

void bareWriteFlushRename(benchmark::State &state)
{
    QueueFolder folder;
    const std::string path = folder.filePath().toStdString();
    const std::string temporary = path + ".tmp";
    for (auto _ : state) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, folder.content.constData(), size_t(folder.content.size()))
                          != folder.content.size()
            || ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
            state.SkipWithError("the bare write failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * folder.content.size());
}

void submitToLongQueue(benchmark::State &state)
{
    QueueFolder folder;
    BackendClient backend(std::make_unique<UnusedTransport>()); // nobody signed in: no sends
    DataFolderHost host(folder.dir.path());
    DeviceChannel device(&host);
    ProgressQueue queue(phone, backend, device, Clock::system());
    QCoro::waitFor(queue.flush(true)); // loads the file before timing starts
    int sequence = storedRecords;
    for (auto _ : state) {
        const Json answer = QCoro::waitFor(queue.submit(report(++sequence, "play-now")));
        if (!isTrue(answer, "queued")) {
            state.SkipWithError("the report was not stored");
            break;
        }
    }
    if (QFile(folder.filePath()).size() < folder.content.size() - 64)
        state.SkipWithError("the queue file lost records");
    state.SetBytesProcessed(int64_t(state.iterations()) * folder.content.size());
}

// Both are dominated by the flush to disk, whose latency drifts with whatever else the
// machine writes: repetitions of the two run interleaved and the medians are compared.
constexpr int repetitions = 9;
BENCHMARK(bareWriteFlushRename)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(repetitions);
BENCHMARK(submitToLongQueue)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(repetitions);

// Prints as usual and remembers each benchmark's median real and CPU time per iteration.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate
                && run.aggregate_name == "median")
                times[run.run_name.function_name] = {run.GetAdjustedRealTime(),
                                                     run.GetAdjustedCPUTime()};
        }
    }
    std::map<std::string, std::pair<double, double>> times;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char *> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave); // a later argument may override it
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto bare = reporter.times.find("bareWriteFlushRename");
    const auto submit = reporter.times.find("submitToLongQueue");
    if (bare != reporter.times.end() && submit != reporter.times.end() && bare->second.first > 0
        && bare->second.second > 0) {
        std::printf("queue: submit with %d stored records %.2f ms, bare write+fsync+rename "
                    "%.2f ms (medians of %d interleaved runs) -> ratio %.2fx (CPU time ratio %.2fx; "
                    "goal <= 1.2x)\n",
                    storedRecords, submit->second.first, bare->second.first, repetitions,
                    submit->second.first / bare->second.first,
                    submit->second.second / bare->second.second);
    }
    return 0;
}
