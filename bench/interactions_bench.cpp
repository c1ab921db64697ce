// Loading a lesson's interactions with 5,000 discussions (the parse of the answer, the
// tolerant reading into records and the models' reset), against a bare JSON parse of the
// same bytes. The goal of the printed ratio is <= 2.0x.

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "interactions/lesson_interactions.h"
#include "interactions/lesson_playhead.h"
#include "interactions/text_prompt.h"
#include "ratio_reporter.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

namespace {

// Both the number of posts generated and the exact count loadInteractions expects after its last
// load.
constexpr int discussionCount = 5000;

// Appends instead of operator+: GCC 12 warns falsely (-Wrestrict) on "x" + std::string.
std::string numbered(const char *prefix, long long number, const char *suffix = "")
{
    std::string text(prefix);
    text.append(std::to_string(number));
    text.append(suffix);
    return text;
}

// The answer as the reference backend gives it for its busiest lesson.
const std::string &answerBytes()
{
    // Built once and shared by the baseline and the transport. main asks for its size before the
    // benchmarks run, so generation is not timed.
    static const std::string bytes = [] {
        Json discussions = Json::array();
        for (int i = 0; i < discussionCount; ++i) {
            // The remainders mix the records: every third post is a question and every tenth has a
            // teacher's reply, 500 in all. 1000 + i % 9000 keeps the masked phone's ending at four
            // digits. Each post is a minute older than the one before, so the list runs from
            // newest to oldest.
            Json post = {{"type", i % 3 == 0 ? "question" : "comment"},
                         {"teacherReply", i % 10 == 0 ? "先回看第二章的推导，再对照例题。" : ""},
                         {"displayName", numbered("同学", i)},
                         {"phoneMask", numbered("138****", 1000 + i % 9000)},
                         {"content", numbered("第", i, "条：这里的傅里叶变换对称性怎么理解？卷积定理的条件是什么？")},
                         {"createdAt", 1'765'800'000'000LL - i * 60'000LL},
                         {"likes", i % 37}};
            discussions.push_back(std::move(post));
        }
        Json danmaku = Json::array();
        for (int i = 0; i < 200; ++i)
            danmaku.push_back({{"content", numbered("弹幕 ", i)}});
        Json notes = Json::array();
        // Positions run backwards, from 1,500,000 ms for n0 down to 30,000 ms for n49, so the
        // notes arrive in reverse order of position.
        for (int i = 0; i < 50; ++i)
            notes.push_back({{"id", numbered("n", i)}, {"positionMs", (50 - i) * 30'000}, {"content", "笔记"}});
        return Json{{"success", true}, {"danmaku", danmaku}, {"discussions", discussions},
                    {"rating", {{"score", 4}}}, {"notes", notes}, {"snapshots", Json::array()}}
            .dump();
    }();
    return bytes;
}

// Hands back the answer parsed from its bytes, without suspending.
class AnswerTransport final : public BackendTransport
{
public:
    // The request is ignored, so any call gets this same answer. Parsing happens anew on every
    // exchange, which puts the baseline's whole cost inside the timed load; the ratio's excess
    // over 1.0 is the client's own share.
    QCoro::Task<Json> exchange(Json) override { co_return Json::parse(answerBytes()); }
};

// Stands in for a player that is never ready: the position stays at zero and seeks do nothing, so
// no playback work enters the timing.
class StillPlayhead final : public LessonPlayhead
{
public:
    bool isReady() const override { return false; }
    std::chrono::milliseconds position() const override { return {}; }
    void seekTo(std::chrono::milliseconds) override {}
};

void rawParse(benchmark::State &state)
{
    for (auto _ : state) {
        Json parsed = Json::parse(answerBytes());
        benchmark::DoNotOptimize(parsed);
    }
}

void loadInteractions(benchmark::State &state)
{
    // What LessonInteractions is given is declared before it, and therefore destroyed after it.
    BackendClient backend(std::make_unique<AnswerTransport>());
    AccountSummary account;
    account.publish({QStringLiteral("同学"), QStringLiteral("13800000001"), QStringLiteral("138****0001"), {}});
    MessageBar messages;
    DialogService dialogs;
    TextPrompt prompt;
    StillPlayhead playhead;
    LessonInteractions interactions({backend, account, messages, dialogs, prompt, Clock::system(), playhead});
    // The lesson is chosen once, outside the timing. Every iteration then reloads that same
    // lesson, so all loads but the first meet models that are already filled.
    interactions.showLesson(QStringLiteral("L9"), {});
    for (auto _ : state)
        QCoro::waitFor(interactions.load());
    // The exact count also proves that a reload replaces the list: if it added to it, two loads
    // would leave 10,000 discussions and the run would be marked as failed.
    if (interactions.discussionCount() != discussionCount)
        state.SkipWithError("the discussions were not all taken");
}

// Registered under the function names, which main repeats as strings for printRatio; change them
// together.
BENCHMARK(rawParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(loadInteractions)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run, because QCoro::waitFor relies on a Qt event loop when
    // a task does not finish at once.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("interactions: %d discussions, %.1f MB\n", discussionCount, double(answerBytes().size()) / 1e6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRatio("interactions (goal <= 2.0x)", "loadInteractions", "rawParse");
    return 0;
}
