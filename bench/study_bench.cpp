// One measurement of a lesson playing for 60 s in a 1280x800 window against the reference
// backend: either on the study page (scripts/bench study's load, see StudyLoad) or on a bare
// video surface of the same size as the page's video, playing the same signed HLS address.
// scripts/bench study runs both and prints the ratios.
//
//   bench_study page <endpoint> <ca-file> <lesson-id> <course-id> [<load>]
//       prints: cpu-ms peak-kib frames video-width video-height full-screen-ms frame-ms
//       <load>: the parts of StudyLoad to apply, comma-separated, "none" for none; all of
//       them by default
//   bench_study bare <endpoint> <ca-file> <lesson-id> <course-id> <video-width> <video-height>
//       prints: cpu-ms peak-kib frames
//
// cpu-ms: the process's CPU time over the 60 s (every thread, mpv's included); peak-kib: its
// peak resident memory; frames: video pictures the engine delivered in the 60 s (24 per
// second when none is dropped); full-screen-ms: from the full-screen command to the first
// frame that shows the full-screen page; frame-ms: the page's median frame interval while
// playing.

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/https_transport.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "catalogue/policy_holder.h"
#include "catalogue/watermark_text_source.h"
#include "core/clipboard.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "host/device_host.h"
#include "interactions/danmaku_preference.h"
#include "media/mpv_engine_factory.h"
#include "media/video_frame_source.h"
#include "playback/subtitle_fetcher.h"
#include "progress/progress_queues.h"
#include "screens/app_services.h"
#include "screens/picture_network_factory.h"
#include "screens/study_pages.h"
#include "screens/ui_setup.h"
#include "security/security_guard.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

using namespace std::chrono_literals;

namespace {

constexpr int playMs = 60000;
const QSize windowSize(1280, 800);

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

qint64 cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The demo student signed in, with what a study page binds to, as the application wires it.
struct SignedIn
{
    explicit SignedIn(const HttpsTransport::Settings &settings)
        : caFile(settings.extraCaFile)
        , backend(std::make_unique<HttpsTransport>(settings))
        , device(&host)
        , studyPages({Clock::system(), backend, account, device, messages, clipboard, queues, catalogue,
                      classLearning, guard, policy, verifiedSubtitleLoader(caFile, Clock::system()), dialogs,
                      danmakuPreference})
        , pictures(caFile)
    {
        const Json answer = QCoro::waitFor(backend.call(
            QStringLiteral("loginAppAccount"),
            Json{{"phone", "13800000001"}, {"password", "study2027"}, {"deviceId", "DV00BE0C0BE0C0BE0C"},
                 {"deviceName", "Veltrano Student App"}, {"platform", "windows"}}));
        backend.setSessionToken(textOf(answer, "sessionToken"));
        backend.setAccountPhone(QStringLiteral("13800000001"));
        account.publish({QStringLiteral("陈思远"), QStringLiteral("13800000001"), QStringLiteral("138****0001"),
                         QStringLiteral("DV00BE0C0BE0C0BE0C")});
        catalogue.applyCatalogue(answer);
        policy.applyBootstrap(answer.value("watermarkPolicy", Json()));
        studyPages.setEngineFactory(mpvEngineFactory(caFile));
        services.account = &account;
        services.catalogue = &catalogue;
        services.policyHolder = &policy;
        services.watermarkText = &watermarkText;
        services.classLearning = &classLearning;
        services.securityGuard = &guard;
        services.messageBar = &messages;
        services.dialogs = &dialogs;
        services.studyPages = &studyPages;
        services.backend = &backend;
        services.device = &device;
        services.clipboard = &clipboard;
    }

    bool ok() const { return !backend.sessionToken().isEmpty(); }

    const QString caFile;
    BackendClient backend;
    AccountSummary account;
    SilentHost host;
    DeviceChannel device;
    MessageBar messages;
    DialogService dialogs;
    NoClipboard clipboard;
    PolicyHolder policy;
    CatalogueStore catalogue{backend, messages};
    ClassLearningHolder classLearning{backend};
    WatermarkTextSource watermarkText{account, Clock::system()};
    SecurityGuard guard{backend, account, Clock::system()};
    ProgressQueues queues{backend, device, Clock::system()};
    DanmakuPreference danmakuPreference{device};
    StudyPages studyPages;
    PictureNetworkFactory pictures;
    AppServices services;
};

// A window showing one root item made from QML text with initial properties.
struct Window
{
    explicit Window(PictureNetworkFactory *pictures)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        if (pictures)
            engine.setNetworkAccessManagerFactory(pictures);
        window.resize(windowSize);
    }

    QQuickItem *show(const QByteArray &qml, const QVariantMap &properties)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/bench_study.qml")));
        if (!component.isReady()) {
            std::fprintf(stderr, "bench_study: %s\n", qPrintable(component.errorString()));
            return nullptr;
        }
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        if (!root)
            return nullptr;
        root->setParentItem(window.contentItem());
        root->setSize(windowSize);
        window.show();
        return root.get();
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

// The item of that object name among the visual descendants of `item`.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Counts the pictures the engine delivers.
struct FrameCounter
{
    void watch(VideoEngine *engine)
    {
        if (auto *source = qobject_cast<VideoFrameSource *>(engine))
            QObject::connect(source, &VideoFrameSource::frameReady, source, [this] { ++frames; });
    }
    int frames = 0;
};

// The page's load while measured, by name: the watermark at density 3 (else none), subtitles
// on (else off), the controls shown and pinned with the "更多" panel open (else hidden), and
// the danmaku band with five moving bubbles (five danmaku posted to the lesson; the band runs
// only while the controls show, so this part shows them too).
const QStringList studyLoad = {QStringLiteral("watermark"), QStringLiteral("subtitles"), QStringLiteral("controls"),
                               QStringLiteral("danmaku")};

// Posts danmaku through the page until its band has five; false when they do not arrive.
bool fillDanmakuBand(QObject *session)
{
    QObject *interactions = session->property("interactions").value<QObject *>();
    QObject *lesson = interactions->property("lesson").value<QObject *>();
    const auto bandSize = [lesson] { return lesson->property("bandComments").toStringList().size(); };
    for (int i = bandSize(); i < 5; ++i) {
        const qsizetype before = bandSize();
        QMetaObject::invokeMethod(interactions, "sendDanmaku", Q_ARG(QString, QStringLiteral("第 %1 条课堂弹幕").arg(i + 1)));
        if (!QTest::qWaitFor([&] { return bandSize() > before; }, 10000))
            return false;
    }
    return true;
}

bool applyStudyLoad(SignedIn &signedIn, QObject *session, const QStringList &load)
{
    const WatermarkPolicy policy = signedIn.policy.policy();
    signedIn.policy.replace(load.contains(QStringLiteral("watermark")) ? policy.withDensity(3)
                                                                        : policy.withEnabled(false));
    QObject *player = session->property("player").value<QObject *>();
    player->property("subtitles").value<QObject *>()->setProperty("on", load.contains(QStringLiteral("subtitles")));
    QObject *stage = session->property("controls").value<QObject *>()->property("stage").value<QObject *>();
    if (load.contains(QStringLiteral("controls")) || load.contains(QStringLiteral("danmaku")))
        QMetaObject::invokeMethod(stage, "toggleMorePanel");
    return !load.contains(QStringLiteral("danmaku")) || fillDanmakuBand(session);
}

const QByteArray studyPageQml = R"QML(
import QtQuick
import Veltrano.Ui
StudyPage {}
)QML";

const QByteArray bareSurfaceQml = R"QML(
import QtQuick
import Veltrano.Ui
Rectangle {
    required property QtObject engine
    required property size videoSize
    color: "black"
    VideoSurface {
        anchors.centerIn: parent
        width: parent.videoSize.width
        height: parent.videoSize.height
        engine: parent.engine
    }
}
)QML";

int runPage(SignedIn &signedIn, const QString &lessonId, const QString &courseId, const QStringList &load)
{
    Window shown(&signedIn.pictures);
    QQuickItem *page = shown.show(studyPageQml, {{"services", QVariant::fromValue(&signedIn.services)},
                                                {"courseId", courseId},
                                                {"initialLessonId", lessonId}});
    QObject *session = page ? page->property("session").value<QObject *>() : nullptr;
    QObject *player = session ? session->property("player").value<QObject *>() : nullptr;
    if (!player || !QTest::qWaitFor([&] { return player->property("ready").toBool(); }, 30000)) {
        std::fprintf(stderr, "bench_study: the lesson did not play on the page\n");
        return 1;
    }
    if (!applyStudyLoad(signedIn, session, load)) {
        std::fprintf(stderr, "bench_study: the danmaku band did not fill\n");
        return 1;
    }
    FrameCounter counter;
    counter.watch(player->property("engine").value<VideoEngine *>());
    std::vector<qint64> intervals;
    QElapsedTimer sinceSwap;
    QObject::connect(&shown.window, &QQuickWindow::frameSwapped, &shown.window, [&] {
        if (sinceSwap.isValid())
            intervals.push_back(sinceSwap.nsecsElapsed());
        sinceSwap.start();
    });
    const qint64 cpuBefore = cpuMs();
    QTest::qWait(playMs);
    const qint64 cpu = cpuMs() - cpuBefore;
    const int frames = counter.frames;
    const QQuickItem *video = findItem(page, QStringLiteral("playerVideo"));
    const QSize videoSize = video ? video->size().toSize() : QSize();
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    const double frameMs = intervals.empty() ? 0 : intervals[intervals.size() / 2] / 1e6;

    // Full screen: from the command to the first frame drawn with the full-screen page.
    QObject *stage = session->property("controls").value<QObject *>()->property("stage").value<QObject *>();
    bool drawn = false;
    QElapsedTimer opening;
    QObject::connect(&shown.window, &QQuickWindow::frameSwapped, &shown.window,
                     [&] { drawn = drawn || page->property("fullScreenOpen").toBool(); });
    opening.start();
    QMetaObject::invokeMethod(stage, "toggleFullScreen");
    if (!QTest::qWaitFor([&] { return drawn; }, 10000)) {
        std::fprintf(stderr, "bench_study: the full-screen page did not show\n");
        return 1;
    }
    const double fullScreenMs = opening.nsecsElapsed() / 1e6;
    std::printf("%lld %ld %d %d %d %.1f %.1f\n", cpu, peakKiB(), frames, videoSize.width(),
                videoSize.height(), fullScreenMs, frameMs);
    return 0;
}

int runBare(SignedIn &signedIn, const QString &lessonId, QSize videoSize)
{
    const Json answer = QCoro::waitFor(signedIn.backend.call(
        QStringLiteral("authPlayback"), Json{{"phone", "13800000001"}, {"lessonId", toStdString(lessonId)}}));
    const QString address = textOf(answer.value("source", Json::object()), "hlsUrl");
    std::unique_ptr<VideoEngine> engine = mpvEngineFactory(signedIn.caFile)(QUrl(address));
    QCoro::waitFor(engine->initialize());
    Window shown(nullptr);
    if (!shown.show(bareSurfaceQml, {{"engine", QVariant::fromValue(engine.get())}, {"videoSize", videoSize}}))
        return 1;
    engine->play();
    if (!QTest::qWaitFor([&] { return engine->isPlaying() && engine->position() > 0ms; }, 30000)) {
        std::fprintf(stderr, "bench_study: the bare engine did not play\n");
        return 1;
    }
    FrameCounter counter;
    counter.watch(engine.get());
    const qint64 cpuBefore = cpuMs();
    QTest::qWait(playMs);
    std::printf("%lld %ld %d\n", cpuMs() - cpuBefore, peakKiB(), counter.frames);
    return 0;
}

void printUsage()
{
    std::fprintf(stderr, "usage: bench_study page <endpoint> <ca-file> <lesson-id> <course-id> [<load>]\n"
                         "       bench_study bare <endpoint> <ca-file> <lesson-id> <course-id> <width> <height>\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    prepareUi();
    const QStringList args = app.arguments();
    const bool page = args.value(1) == QLatin1String("page") && (args.size() == 6 || args.size() == 7);
    const bool bare = args.value(1) == QLatin1String("bare") && args.size() == 8;
    if (!page && !bare) {
        printUsage();
        return 2;
    }
    HttpsTransport::Settings settings;
    settings.endpoint = QUrl(args.at(2));
    settings.extraCaFile = args.at(3);
    SignedIn signedIn(settings);
    if (!signedIn.ok()) {
        std::fprintf(stderr, "bench_study: the sign-in failed\n");
        return 1;
    }
    if (page)
        return runPage(signedIn, args.at(4), args.at(5), args.size() == 7 ? args.at(6).split(u',') : studyLoad);
    return runBare(signedIn, args.at(4), QSize(args.at(6).toInt(), args.at(7).toInt()));
}
