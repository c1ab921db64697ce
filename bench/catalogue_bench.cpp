// Parsing and applying a large sign-in answer, against a bare JSON parse of the same bytes.
// The catalogue's own work (tolerant reading, records, sorting, publishing) should cost at
// most as much again as the parse itself: the printed ratio's goal is <= 2.0x.

#include "backend/backend_client.h"
#include "catalogue/catalogue_store.h"
#include "core/message_bar.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// 2,000 courses of 40 lessons make 80,000 lessons in the answer. parseAndApply also compares the
// store's size with this count, so every generated course id has to stay distinct.
constexpr int courseCount = 2000;
constexpr int lessonsPerCourse = 40;

class UnusedTransport final : public BackendTransport
{
public:
    // Present because BackendClient needs a transport to be built. The benchmark hands the parsed
    // answer straight to the store, so nothing here waits for a reply.
    QCoro::Task<Json> exchange(Json) override { co_return Json{{"success", false}}; }
};

// Appends instead of operator+: GCC 12 warns falsely (-Wrestrict) on "x" + std::string.
template<typename... Parts>
std::string text(const Parts &...parts)
{
    // The fold appends the parts from left to right. Each part must be something
    // std::string::append takes as a single argument, which is why integers go through number()
    // first.
    std::string joined;
    (joined.append(parts), ...);
    return joined;
}

std::string number(long long value)
{
    return std::to_string(value);
}

// Lesson ids carry the course number, as in L3-7, so they do not repeat across courses. The
// remainders vary the records: of 40 lessons, 5, 22 and 39 are offline, every fifth is completed,
// and lesson / 8 + 1 spreads them over groups 1 to 5. The largest position, 39 * 61,000 =
// 2,379,000 ms, stays below the 2,700,000 ms duration.
Json makeLesson(int course, int lesson)
{
    const std::string id = text("L", number(course), "-", number(lesson));
    return Json{
        {"id", id},
        {"title", text("第", number(lesson + 1), "讲 信号与系统的时域分析")},
        {"duration", "45:00"},
        {"groupName", text("第", number(lesson / 8 + 1), "章")},
        {"status", lesson % 17 == 5 ? "offline" : "published"},
        {"asset",
         {{"fileId", text("vod-", id)},
          {"coverUrl", text("https://media.example.invalid/cover/", id, ".jpg")},
          {"subtitleUrl", text("https://media.example.invalid/sub/", id, ".vtt")}}},
        {"progress",
         {{"positionMs", lesson * 61'000},
          {"durationMs", 2'700'000},
          {"updatedAtMs", 1'765'800'000'000LL + lesson},
          {"totalWatchMs", lesson * 30'000},
          {"completed", lesson % 5 == 0}}},
    };
}

// The fields are deliberately uneven, to give the tolerant reading work to do: directionIds mixes
// three kinds of separator, every third course has spaces inside its subject, and the second
// material has a lessonId but no title. Course 12, divisible by 2, 3 and 4, gets the spaced
// subject, "grid" and the "物理学" direction at once.
Json makeCourse(int course)
{
    const std::string id = text("C", number(course));
    Json lessons = Json::array();
    for (int lesson = 0; lesson < lessonsPerCourse; ++lesson)
        lessons.push_back(makeLesson(course, lesson));
    return Json{
        {"id", id},
        {"title", text("27考研 电子信息专业课 全程班 ", number(course))},
        {"schoolName", "岚舟教育"},
        {"targetSchoolName", "某理工大学"},
        {"className", "27考研一班"},
        {"subject", course % 3 == 0 ? "公 共 课" : "信号与系统"},
        {"directionId", course % 2 == 0 ? "grid" : "communication"},
        {"directionIds", "d1，d2 / d3、d4"},
        {"directionName", course % 4 == 0 ? "物理学" : "通信工程"},
        {"entitlement",
         {{"validUntil", 1'800'000'000'000LL},
          {"teacher", "王老师"},
          {"appDisplayName", "我的课程"},
          {"productId", text("P", number(course))}}},
        {"serviceItems", Json::array({"答疑", "直播", "资料"})},
        {"serviceGroups",
         Json::array({{{"id", text("G", number(course))},
                       {"schoolName", "某理工大学"},
                       {"ownerName", "李老师"},
                       {"qqGroup", "123456789"}}})},
        {"materials",
         Json::array({{{"id", text("M", number(course), "-1")}, {"title", "讲义"}},
                      {{"id", text("M", number(course), "-2")}, {"lessonId", "L1"}}})},
        {"lessons", std::move(lessons)},
    };
}

// Built on the first call and kept for the life of the process, so both benchmarks read identical
// bytes. main makes that first call when it prints the size, which keeps the building out of the
// timed loops.
const std::string &bootstrapBytes()
{
    static const std::string bytes = [] {
        Json courses = Json::array();
        for (int course = 0; course < courseCount; ++course)
            courses.push_back(makeCourse(course));
        const Json bootstrap{
            {"success", true},
            {"sessionToken", "token"},
            {"user", {{"name", "同学"}, {"phone", "13800000000"}, {"role", "student"}}},
            {"userProfile", {{"primaryDirection", "physics"}}},
            {"courses", std::move(courses)},
            {"liveSessions", Json::array()},
            {"watermarkPolicy", Json::object()},
        };
        // Only the text outlives the lambda; the tree it was made from is freed on return.
        return bootstrap.dump();
    }();
    return bytes;
}

void rawParse(benchmark::State &state)
{
    const std::string &bytes = bootstrapBytes();
    for (auto _ : state) {
        // The parsed tree is destroyed at the end of each pass, so freeing it counts towards the
        // baseline as well as building it.
        Json parsed = Json::parse(bytes);
        benchmark::DoNotOptimize(parsed);
    }
    // The library expects the total over all iterations, not the size of one pass, to work out the
    // throughput.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void parseAndApply(benchmark::State &state)
{
    const std::string &bytes = bootstrapBytes();
    // The backend and the message bar are declared before the store, so they are destroyed after
    // it.
    BackendClient backend(std::make_unique<UnusedTransport>());
    MessageBar messages;
    CatalogueStore store(backend, messages);
    // One store serves all iterations: the first fills an empty catalogue, and the later ones
    // apply the same answer over a catalogue that is already full.
    for (auto _ : state) {
        store.applyCatalogue(Json::parse(bytes));
        benchmark::DoNotOptimize(store.courses().size());
    }
    // Checked once, after timing. A run marked with an error is not recorded by RatioReporter, so
    // a store that dropped courses cannot yield a flattering ratio.
    if (store.courses().size() != courseCount)
        state.SkipWithError("the catalogue did not take every course");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Each benchmark is registered under its function's name, which main looks up as a string; rename
// both together. Both use milliseconds, so the recorded times can be divided directly and printed
// as ms.
BENCHMARK(rawParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(parseAndApply)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints as usual and remembers each benchmark's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Aggregates such as mean or median are passed over. If repetitions are requested, each one
    // overwrites the entry before it, and the last one stands. The key is the bare function name,
    // without the min_time suffix shown in the console.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name] = {run.GetAdjustedRealTime(),
                                                     run.GetAdjustedCPUTime()};
        }
    }
    // Real and CPU time per iteration.
    std::map<std::string, std::pair<double, double>> times;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Initialize removes the flags it knows from argv, so whatever the next check still finds is a
    // mistyped or unsupported argument.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("bootstrap: %d courses x %d lessons, %.1f MB\n", courseCount, lessonsPerCourse,
                double(bootstrapBytes().size()) / 1e6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // An entry is missing when a filter left the benchmark out or its run failed. The ratio line
    // is then omitted, and the tests for positive times keep the divisions valid.
    const auto raw = reporter.times.find("rawParse");
    const auto applied = reporter.times.find("parseAndApply");
    if (raw != reporter.times.end() && applied != reporter.times.end()
        && raw->second.first > 0 && raw->second.second > 0) {
        // CPU time is the steadier figure on a loaded machine; both are shown.
        std::printf("catalogue: parse and apply %.1f ms, raw parse %.1f ms -> ratio %.2fx "
                    "(CPU time ratio %.2fx; goal <= 2.0x)\n",
                    applied->second.first, raw->second.first,
                    applied->second.first / raw->second.first,
                    applied->second.second / raw->second.second);
    }
    return 0;
}
