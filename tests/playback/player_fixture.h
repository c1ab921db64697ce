#pragma once

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "catalogue/policy_holder.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "playback/player_engine_controller.h"
#include "playback/subtitle_fetcher.h"
#include "security/security_guard.h"
#include "support/fake_clipboard.h"
#include "support/fake_device_host.h"
#include "support/fake_transport.h"
#include "support/fake_video_engine.h"
#include "support/virtual_clock.h"
#include "support/virtual_transport.h"

#include <QMap>
#include <memory>

// A study page's playback around fakes, with time in a virtual clock: lessons L1, L2, …
// of course C1, authorised with an MP4 address and an HLS backup.
namespace player_fixture {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

inline const QString mp4Address = QStringLiteral("https://media.test/L%1/lesson.mp4?sig=abc");
inline const QString hlsAddress = QStringLiteral("https://media.test/L%1/index.m3u8?sig=abc");

inline Json authAnswer(int lesson, bool withBackup = true, const QString &session = QStringLiteral("ps-1"))
{
    Json source = {{"mp4Url", toStdString(mp4Address.arg(lesson))},
                   {"hlsUrl", withBackup ? toStdString(hlsAddress.arg(lesson)) : ""}};
    return {{"success", true}, {"requestId", "rq-" + std::to_string(lesson)},
            {"source", source}, {"playSessionId", toStdString(session)}};
}

inline LessonRecord lesson(int number, bool published = true)
{
    LessonRecord record;
    record.title = QStringLiteral("第%1讲").arg(number);
    record.lessonId = QStringLiteral("L%1").arg(number);
    record.published = published;
    return record;
}

inline CourseRecord course(int lessons = 3)
{
    CourseRecord record;
    record.courseId = QStringLiteral("C1");
    record.classId = QStringLiteral("K1");
    for (int i = 1; i <= lessons; ++i)
        record.lessons.append(lesson(i, i != 3));
    return record;
}

// What a study page's playback binds to, around fakes, with time in a virtual clock: a
// signed-in account whose backend authorises lesson Ln with the addresses above.
struct FakeServices
{
    FakeServices()
        : transport(new VirtualTransport(clock, script))
        , backend(std::unique_ptr<BackendTransport>(transport))
        , device(&host)
    {
        backend.setSessionToken(QStringLiteral("token"));
        backend.setAccountPhone(QStringLiteral("13800000001"));
        account.publish({QStringLiteral("林同学"), QStringLiteral("13800000001"),
                         QStringLiteral("138****0001"), QStringLiteral("DV00000000000000AA")});
        authorisePlayback();
    }

    // Every authorisation succeeds again (the one scripted at the start).
    void authorisePlayback()
    {
        script.respond(QStringLiteral("authPlayback"), [](const Json &envelope) {
            const QString lessonId = textOf(envelope, "lessonId");
            return authAnswer(lessonId.mid(1).toInt());
        });
    }

    int authCalls() const { return script.sendCount(QStringLiteral("authPlayback")); }

    VirtualClock clock;
    FakeTransport script;
    VirtualTransport *transport;
    BackendClient backend;
    AccountSummary account;
    FakeDeviceHost host;
    DeviceChannel device;
    MessageBar messages;
    FakeClipboard clipboard;
    PolicyHolder policy;
    SecurityGuard guard{backend, account, clock};
};

// One study page's controller around fakes.
struct Page : FakeServices
{
    PlayerEngineController &open(const CourseRecord &record, const QString &lessonId = {},
                                 milliseconds position = {})
    {
        PlayerEngineController::Dependencies deps{
            clock, backend, account, device, messages, clipboard, policy,
            [this](const QUrl &url) {
                auto engine = std::make_unique<FakeVideoEngine>(url, scriptFor(url), clock);
                engines.append(engine.get());
                return std::unique_ptr<VideoEngine>(std::move(engine));
            },
            [this](QString address) -> QCoro::Task<QList<SubtitleCue>> {
                fetchedSubtitles.append(address);
                if (subtitleGet) // the production loader over a scripted GET
                    co_return co_await loadSubtitleCues(address, subtitleGet, clock);
                co_return cues;
            },
            [this](const QString &, const Json &record) -> QCoro::Task<Json> {
                submitted.append(record);
                co_return Json{{"success", false}, {"queued", true}};
            },
            {}, nullptr, nullptr, &guard};
        controller = std::make_unique<PlayerEngineController>(std::move(deps));
        controller->open(record, lessonId, position);
        return *controller;
    }

    // Opens the course with the lesson's MP4 engines following `mp4Engine` (the HLS backup's
    // engines stay ordinary).
    PlayerEngineController &openOn(const FakeVideoEngine::Script &mp4Engine)
    {
        scripts.insert(QStringLiteral("lesson.mp4"), mp4Engine);
        return open(course());
    }

    // Opens the course on engines that show a play or a pause only some time after the
    // command, as mpv does.
    PlayerEngineController &openReportingLate()
    {
        FakeVideoEngine::Script lagging;
        lagging.playStateLag = 300ms;
        return openOn(lagging);
    }

    FakeVideoEngine::Script scriptFor(const QUrl &url) const
    {
        for (auto it = scripts.begin(); it != scripts.end(); ++it) {
            if (url.toString().contains(it.key()))
                return it.value();
        }
        return {};
    }

    bool runUntilReady(milliseconds limit = 60s)
    {
        return clock.runUntil([this] { return controller->ready() || controller->hasError(); }, limit)
            && controller->ready();
    }

    // Waits through failures and recoveries until the engine plays.
    bool runUntilPlaying(milliseconds limit = 60s)
    {
        return clock.runUntil([this] { return controller->ready(); }, limit);
    }

    FakeVideoEngine *current() const
    {
        return qobject_cast<FakeVideoEngine *>(controller->engine());
    }

    // Engine behaviour by a part of the address; the first match applies.
    QMap<QString, FakeVideoEngine::Script> scripts;
    QList<QPointer<FakeVideoEngine>> engines;
    QList<SubtitleCue> cues;
    SubtitleGet subtitleGet;
    QStringList fetchedSubtitles;
    QList<Json> submitted;
    std::unique_ptr<PlayerEngineController> controller;
};

} // namespace player_fixture
