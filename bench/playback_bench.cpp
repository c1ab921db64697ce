// One measurement of lesson playback against the reference backend, either through the
// client's controller or with the bare engine on the same signed address. scripts/bench
// playback runs both side by side and prints the ratios.
//
//   bench_playback <client|bare> <open|seek|play> <endpoint> <ca-file> <lesson-id> <course-id>
//
// open: milliseconds from opening to playing at the resume point (30 s).
// seek: milliseconds from a jump to 45 s until the position has settled there.
// play: plays 60 s, then prints the process's CPU milliseconds and peak resident kilobytes.

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/https_transport.h"
#include "catalogue/policy_holder.h"
#include "core/clipboard.h"
#include "core/clock.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "host/device_host.h"
#include "media/mpv_engine_factory.h"
#include "playback/player_engine_controller.h"
#include "playback/subtitle_fetcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace std::chrono_literals;

namespace {

constexpr auto resumeAt = 30s;
constexpr auto seekTarget = 45s;

// The native side is not part of what is measured.
class SilentHost final : public DeviceHost
{
public:
    QCoro::Task<DeviceReply> invoke(QString method, QVariantMap) override
    {
        if (method == QLatin1String("getApplicationDataPath"))
            co_return DeviceReply::of(m_data.path());
        co_return DeviceReply::of(QVariant());
    }

private:
    QTemporaryDir m_data;
};

class NoClipboard final : public Clipboard
{
public:
    void setText(const QString &) override {}
};

// Runs the event loop until `done` holds, checking it whenever `sender` emits `signal`;
// false after 30 s. QTest::qWaitFor sleeps 10 ms between rounds of events, which charges a
// chain of several event round trips (the client's seek) up to 10 ms per hop that the
// application's own loop, woken the moment an event arrives, never pays.
template <typename Sender, typename Signal>
bool runUntil(const Sender *sender, Signal signal, const std::function<bool()> &done)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    loop.exec();
    return done();
}

bool settledAt(const VideoEngine &engine, std::chrono::milliseconds target)
{
    return !engine.isBuffering() && engine.isPlaying()
        && std::abs((engine.position() - target).count()) <= 1800;
}

void printUsage()
{
    std::fprintf(stderr, "usage: bench_playback <client|bare> <open|seek|play> <endpoint> "
                         "<ca-file> <lesson-id> <course-id>\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        printUsage();
        return 2;
    }
    const bool bare = args.at(1) == QLatin1String("bare");
    const QString mode = args.at(2);
    HttpsTransport::Settings settings;
    settings.endpoint = QUrl(args.at(3));
    settings.extraCaFile = args.at(4);
    const QString lessonId = args.at(5);
    const QString courseId = args.at(6);

    BackendClient backend(std::make_unique<HttpsTransport>(settings));
    const Json login = QCoro::waitFor(backend.call(
        QStringLiteral("loginAppAccount"),
        Json{{"phone", "13800000001"}, {"password", "study2027"}, {"deviceId", "DV00BE0C0BE0C0BE0C"},
             {"deviceName", "Veltrano Student App"}, {"platform", "windows"}}));
    backend.setSessionToken(textOf(login, "sessionToken"));
    backend.setAccountPhone(QStringLiteral("13800000001"));
    CourseRecord course;
    const auto courses = login.find("courses");
    if (courses != login.end()) {
        for (const CourseRecord &candidate : parseCourses(*courses)) {
            if (candidate.courseId == courseId)
                course = candidate;
        }
    }
    if (course.courseId.isEmpty()) {
        std::fprintf(stderr, "bench_playback: sign-in or course failed: %s\n",
                     qPrintable(textOf(login, "code")));
        return 1;
    }

    AccountSummary account;
    SilentHost host;
    DeviceChannel device(&host);
    MessageBar messages;
    NoClipboard clipboard;
    PolicyHolder policy;
    const VideoEngineFactory engines = mpvEngineFactory(settings.extraCaFile);
    std::unique_ptr<VideoEngine> bareEngine;
    std::unique_ptr<PlayerEngineController> controller;
    VideoEngine *engine = nullptr;
    bool started = false;

    QElapsedTimer timer;
    timer.start();
    if (bare) {
        const Json answer = QCoro::waitFor(backend.call(
            QStringLiteral("authPlayback"),
            Json{{"phone", "13800000001"}, {"lessonId", toStdString(lessonId)}}));
        const Json &source = answer["source"];
        const QString address = textOf(source, "mp4Url").isEmpty() ? textOf(source, "hlsUrl")
                                                                  : textOf(source, "mp4Url");
        bareEngine = engines(QUrl(address));
        engine = bareEngine.get();
        QCoro::waitFor(engine->initialize());
        engine->setVolume(0);
        engine->seekTo(resumeAt);
        engine->play();
        started = runUntil(engine, &VideoEngine::changed, [&] { return settledAt(*engine, resumeAt); });
        engine->setVolume(1);
    } else {
        PlayerEngineController::Dependencies deps{
            Clock::system(), backend, account, device, messages, clipboard, policy, engines,
            verifiedSubtitleLoader(settings.extraCaFile, Clock::system()),
            [](const QString &, const Json &) -> QCoro::Task<Json> { co_return Json{{"queued", true}}; },
            {}};
        controller = std::make_unique<PlayerEngineController>(std::move(deps));
        controller->open(course, lessonId, resumeAt);
        started = runUntil(controller.get(), &PlayerEngineController::statusChanged,
                           [&] { return controller->ready() || controller->hasError(); })
            && controller->ready();
        engine = controller->engine();
    }
    const qint64 openMs = timer.elapsed();
    if (!started || !engine || !engine->isPlaying()) {
        std::fprintf(stderr, "bench_playback: the lesson did not play\n");
        return 1;
    }

    if (mode == QLatin1String("open")) {
        std::printf("%lld\n", openMs);
    } else if (mode == QLatin1String("seek")) {
        QTest::qWait(1000);
        timer.restart();
        bool settled = false;
        if (bare) {
            engine->setVolume(0);
            engine->seekTo(seekTarget);
            settled = runUntil(engine, &VideoEngine::changed, [&] { return settledAt(*engine, seekTarget); });
            engine->setVolume(1);
        } else {
            QCoro::connect(controller->seek()->seekTo(seekTarget, false, false), controller.get(), [] {});
            settled = runUntil(controller->seek(), &SeekControl::seekingChanged,
                               [&] { return !controller->seek()->seeking(); });
        }
        if (!settled) {
            std::fprintf(stderr, "bench_playback: the seek did not settle\n");
            return 1;
        }
        std::printf("%lld\n", timer.elapsed());
    } else if (mode == QLatin1String("play")) {
        QTest::qWait(60000);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const qint64 cpuMs = qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
        std::printf("%lld %ld\n", cpuMs, usage.ru_maxrss);
    } else {
        printUsage();
        return 2;
    }
    return 0;
}
