/*
 * Tests live rooms from opening to disposal, with backend, device host and video engine replaced
 * by scripted fakes on a virtual clock. Opening a room requests playback permission; the answer
 * either ends in a status text or yields an address for which the engine factory builds a player.
 * Tests script the answer first, open a room, run the clock and then check status, requests and
 * engines. Closing is tested at several points of that path, because answers and engine start-up
 * can still arrive afterwards. The stage texts and classroom actions need no further request.
 */
#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "catalogue/catalogue_store.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "screens/live_rooms.h"
#include "support/fake_device_host.h"
#include "support/fake_transport.h"
#include "support/fake_video_engine.h"
#include "support/virtual_clock.h"
#include "support/virtual_transport.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString checking = QStringLiteral("正在校验直播权限");
const QString unavailable = QStringLiteral("直播服务暂时不可用");

Json bootstrap()
{
    // V1 fills each field that stageTexts() reads. V2 has its id under another key, refers to a
    // course that is not listed and relies on defaults. The third session has no id, so opening ""
    // finds it and sessionInfoMissing() can use it.
    return Json::parse(R"({"success": true,
        "courses": [{"id": "C1", "studentCourseName": "冲刺班"}],
        "liveSessions": [
            {"id": "V1", "courseId": "C1", "className": "27考研班", "schoolName": "某大学",
             "teacher": "王老师", "online": 40, "reserved": 12, "handoutCount": 3,
             "streamName": "s-27"},
            {"liveId": "V2", "courseId": "C9", "recordEnabled": false},
            {"className": "无编号班"}
        ]})");
}

// The data keys of an envelope: those between the action and the session token.
QStringList dataKeys(const Json &envelope)
{
    QStringList keys = keysOf(envelope);
    // With the keys action, phone, liveId, sessionToken the token is at index 3, so mid(1, 2)
    // gives phone and liveId. The order is kept, so requestKeys() checks that too.
    return keys.mid(1, keys.indexOf(QStringLiteral("sessionToken")) - 1);
}

// The live rooms around fakes, with time in a virtual clock.
struct Rooms
{
    // The initialisers follow the order of the member declarations: each object is built from ones
    // declared above it, and `rooms`, which uses most of them, comes after them. The backend owns
    // the transport; the `transport` member is a plain pointer to it.
    Rooms()
        : transport(new VirtualTransport(clock, script))
        , backend(std::unique_ptr<BackendTransport>(transport))
        , device(&host)
        , catalogue(backend, messages)
        , rooms({backend, account, device, catalogue, clock})
    {
        backend.setAccountPhone(QStringLiteral("13800000001"));
        backend.setSessionToken(QStringLiteral("token"));
        account.publish({QStringLiteral("林同学"), QStringLiteral("13800000001"),
                         QStringLiteral("138****0001"), QStringLiteral("A7K3")});
        host.answer(QStringLiteral("getInstallDeviceId"), QStringLiteral("HOST-DEVICE-1"));
        catalogue.applyCatalogue(bootstrap());
        // The room takes ownership of the engine. `engines` keeps guarded pointers that become
        // null on deletion, so tests can still ask about an engine after its room has dropped it.
        // The engine script is read at this moment, so tests may change it until the engine is
        // created.
        rooms.setEngineFactory([this](const QUrl &url) {
            auto engine = std::make_unique<FakeVideoEngine>(url, engineScript, clock);
            engines.append(engine.get());
            return std::unique_ptr<VideoEngine>(std::move(engine));
        });
        // The default answer lets a room play; a test that needs another one calls answerWith()
        // before opening.
        answerWith(Json{{"success", true}, {"source", {{"liveUrl", "https://live.test/V1.m3u8"}}}});
    }

    void answerWith(Json answer) { script.answer(QStringLiteral("authLivePlayback"), std::move(answer)); }

    // Opens a room and runs until its status leaves the first one; null when it does not.
    LiveRoom *enter(const QString &liveId = QStringLiteral("V1"))
    {
        room = rooms.open(liveId);
        // The 2 minutes are virtual time and leave room for an engine start that runs into its
        // time limit. An error status ends the wait as well, so a returned room is not necessarily
        // playing.
        if (!room || !clock.runUntil([this] { return room->statusText() != checking; }, 2min))
            return nullptr;
        return room;
    }

    QList<Json> authRequests() const { return script.sentFor(QStringLiteral("authLivePlayback")); }

    VirtualClock clock;
    FakeTransport script;
    VirtualTransport *transport;
    BackendClient backend;
    AccountSummary account;
    FakeDeviceHost host;
    DeviceChannel device;
    MessageBar messages;
    CatalogueStore catalogue;
    LiveRooms rooms;
    FakeVideoEngine::Script engineScript;
    // Guarded pointers: an entry stays in the list after its engine is gone, so the size counts
    // the engines ever created.
    QList<QPointer<FakeVideoEngine>> engines;
    QPointer<LiveRoom> room;
};

} // namespace

class LiveRoomTest : public QObject
{
    Q_OBJECT

private slots:
    void statusAfterAuthorisation_data();
    void statusAfterAuthorisation();
    void sessionInfoMissing_data();
    void sessionInfoMissing();
    void playerFailure_data();
    void playerFailure();
    void requestKeys_data();
    void requestKeys();
    void closingMidwayStopsAndDisposes_data();
    void closingMidwayStopsAndDisposes();
    void closingDisposesThePlayer();
    void stageTexts();
    void localActions();
};

void LiveRoomTest::statusAfterAuthorisation_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("playedUrl");

    const QString comingSoon = QStringLiteral("直播即将开放，请留意班级开课通知");
    // For this code the fixed text replaces the backend's msg, whereas the refusal with another
    // code below shows its msg unchanged.
    QTest::newRow("offline with msg")
        << QByteArray(R"({"success": false, "code": "LIVE_OFFLINE", "msg": "直播未开始"})") << comingSoon << "";
    QTest::newRow("not found") << QByteArray(R"({"success": false, "code": "LIVE_NOT_FOUND"})")
                               << comingSoon << "";
    QTest::newRow("other refusal with msg")
        << QByteArray(R"({"success": false, "code": "DENIED", "msg": "未开通直播权益"})")
        << "未开通直播权益" << "";
    QTest::newRow("refusal without msg") << QByteArray(R"({"success": false, "code": "DENIED"})")
                                         << "直播暂时无法进入，请稍后再试" << "";
    // A success given as text counts as a refusal, although the answer has a usable address.
    QTest::newRow("success only as text")
        << QByteArray(R"({"success": "true", "source": {"liveUrl": "https://live.test/a"}})")
        << "直播暂时无法进入，请稍后再试" << "";
    QTest::newRow("no source") << QByteArray(R"({"success": true})") << "直播播放域名待配置" << "";
    QTest::newRow("source not an object")
        << QByteArray(R"({"success": true, "source": "https://live.test/a"})") << "直播播放域名待配置" << "";
    // An empty liveUrl is still taken as the address and ends the search, so playUrl is not tried.
    // The null in the last row is passed over instead.
    QTest::newRow("empty first address")
        << QByteArray(R"({"success": true, "source": {"liveUrl": "", "playUrl": "https://live.test/p"}})")
        << "直播播放域名待配置" << "";
    QTest::newRow("playUrl only")
        << QByteArray(R"({"success": true, "source": {"playUrl": "https://live.test/p.flv"}})")
        << "直播中" << "https://live.test/p.flv";
    // Both addresses are present, so the row fixes their order: liveUrl is taken ahead of hlsUrl.
    QTest::newRow("liveUrl first")
        << QByteArray(R"({"success": true, "source": {"liveUrl": "https://live.test/l", "hlsUrl": "https://live.test/h"}})")
        << "直播中" << "https://live.test/l";
    QTest::newRow("null liveUrl skipped")
        << QByteArray(R"({"success": true, "source": {"liveUrl": null, "hlsUrl": "https://live.test/h"}})")
        << "直播中" << "https://live.test/h";
}

void LiveRoomTest::statusAfterAuthorisation()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, playedUrl);
    Rooms fixture;
    fixture.answerWith(Json::parse(answer.toStdString()));
    LiveRoom *room = fixture.enter();
    QVERIFY(room);
    // QTEST compares with the value in the row's "status" column.
    QTEST(room->statusText(), "status");
    QCOMPARE(room->liveUrl(), playedUrl);
    // Refusals and missing addresses end alike: no engine is created and the chip reports an
    // unconfigured domain, even when permission was denied.
    if (playedUrl.isEmpty()) {
        QVERIFY(fixture.engines.isEmpty());
        QVERIFY(!room->engine());
        QVERIFY(!room->hasVideo());
        QCOMPARE(room->linkChip(), "域名待配置");
        return;
    }
    QCOMPARE(fixture.engines.size(), 1);
    FakeVideoEngine *engine = fixture.engines.at(0);
    QCOMPARE(room->engine(), engine);
    QVERIFY(room->hasVideo());
    // The engine must have been built for the address from the answer, then initialised and
    // started, before the room counts as live.
    QCOMPARE(engine->source(), QUrl(playedUrl));
    QVERIFY(engine->isInitialized());
    QVERIFY(engine->isPlaying());
    QCOMPARE(room->linkChip(), "短链播放");
}

void LiveRoomTest::sessionInfoMissing_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("liveId");
    QTest::newRow("signed out") << "" << "V1";
    QTest::newRow("session without id") << "13800000001" << "";
}

void LiveRoomTest::sessionInfoMissing()
{
    QFETCH(QString, phone);
    QFETCH(QString, liveId);
    Rooms fixture;
    // Replaces the account published by the fixture; an empty phone in it is what signed out means
    // here.
    fixture.account.publish({QStringLiteral("林同学"), phone, {}, {}});
    LiveRoom *room = fixture.rooms.open(liveId);
    // The room opens even though it cannot ask for permission; it then shows the reason as its
    // status.
    QVERIFY(room);
    QCOMPARE(room->statusText(), "直播信息待同步");
    // Gives a wrongly started request time to appear. Neither the backend nor the device id lookup
    // may be reached.
    fixture.clock.runFor(1s);
    QVERIFY(fixture.script.sent.isEmpty());
    QVERIFY(fixture.host.callsOf(QStringLiteral("getInstallDeviceId")).isEmpty());

    QVERIFY(!fixture.rooms.open(QStringLiteral("V9"))); // not in the catalogue
}

void LiveRoomTest::playerFailure_data()
{
    QTest::addColumn<bool>("hangs");
    QTest::newRow("initialise throws") << false;
    QTest::newRow("initialise runs out of time") << true;
}

void LiveRoomTest::playerFailure()
{
    QFETCH(bool, hangs);
    Rooms fixture;
    fixture.engineScript.initializeFailure = QStringLiteral("loading failed");
    // With a hang, initialisation never reports back, so the room has to give up by itself within
    // the 2 minutes of enter().
    fixture.engineScript.initializeHangs = hangs;
    LiveRoom *room = fixture.enter();
    QVERIFY(room);
    QCOMPARE(room->statusText(), unavailable);
    QVERIFY(!room->engine());
    // The address was known before the player failed, so it has to be cleared again for the room
    // to look unplayed.
    QCOMPARE(room->liveUrl(), "");
    // The extra second would reveal a second attempt and lets clean-up finish. The count of 1
    // shows that the room does not try again with a new engine.
    fixture.clock.runFor(1s);
    QCOMPARE(fixture.engines.size(), 1);
    // Either outcome is accepted: the engine is already deleted, or it still exists but has been
    // disposed.
    QVERIFY(!fixture.engines.at(0) || fixture.engines.at(0)->disposed());
}

void LiveRoomTest::requestKeys_data()
{
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QStringList>("keys");
    const QStringList common = {"phone", "liveId", "deviceId", "deviceName", "platform"};
    // `name` and `displayName` carry the same text and come last; without a display name both keys
    // are left out instead of being sent empty.
    QTest::newRow("with display name") << "林同学" << (common + QStringList{"name", "displayName"});
    QTest::newRow("without display name") << "" << common;
}

void LiveRoomTest::requestKeys()
{
    QFETCH(QString, displayName);
    Rooms fixture;
    fixture.account.publish({displayName, QStringLiteral("13800000001"), {}, {}});
    QVERIFY(fixture.enter());
    QCOMPARE(fixture.authRequests().size(), 1);
    const Json request = fixture.authRequests().at(0);
    QTEST(dataKeys(request), "keys");
    QCOMPARE(textOf(request, "phone"), "13800000001");
    QCOMPARE(textOf(request, "liveId"), "V1");
    // This is the id scripted for the device host in the fixture, so the request carries the
    // host's answer and not a made-up one.
    QCOMPARE(textOf(request, "deviceId"), "HOST-DEVICE-1");
    QCOMPARE(textOf(request, "deviceName"), "windows");
    QCOMPARE(textOf(request, "platform"), "windows");
    QCOMPARE(textOf(request, "name"), displayName);
    QCOMPARE(textOf(request, "displayName"), displayName);
}

void LiveRoomTest::closingMidwayStopsAndDisposes_data()
{
    QTest::addColumn<bool>("whileInitialising");
    QTest::addColumn<bool>("deletedAtOnce");
    QTest::newRow("while authorising, room deleted") << false << true;
    QTest::newRow("while initialising, room deleted") << true << true;
    QTest::newRow("while initialising, room closed only") << true << false;
}

void LiveRoomTest::closingMidwayStopsAndDisposes()
{
    QFETCH(bool, whileInitialising);
    QFETCH(bool, deletedAtOnce);
    Rooms fixture;
    // The 2 s keep initialisation open, so the room can be closed while the engine exists but is
    // not ready.
    fixture.engineScript.initializeDelay = 2s;
    QPointer<LiveRoom> room = fixture.rooms.open(QStringLiteral("V1"));
    // Without this wait no virtual time has passed since open(), so the room is still authorising
    // when it is closed.
    if (whileInitialising)
        QVERIFY(fixture.clock.runUntil([&] { return !fixture.engines.isEmpty(); }, 10s));
    QCOMPARE(room->statusText(), checking);
    fixture.rooms.close(room);
    if (deletedAtOnce) {
        // close() leaves deletion to the event loop. Sending the deferred deletes now removes the
        // room while its answer or engine is still outstanding.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!room);
    }
    // Long enough for the late answer and the 2 s start-up to arrive at a room that is closed or
    // gone.
    fixture.clock.runFor(30s);

    if (room) {
        // A closed room that still exists ignores the late result: its status does not move on and
        // it gets no engine.
        QCOMPARE(room->statusText(), checking);
        QVERIFY(!room->engine());
    }
    // The request was made once in each row. Closed while authorising, the room creates no engine
    // from the answer; closed later, it leaves the one engine disposed or deleted.
    QCOMPARE(fixture.authRequests().size(), 1);
    QCOMPARE(fixture.engines.size(), whileInitialising ? 1 : 0);
    if (whileInitialising)
        QVERIFY(!fixture.engines.at(0) || fixture.engines.at(0)->disposed());
}

void LiveRoomTest::closingDisposesThePlayer()
{
    Rooms fixture;
    QPointer<LiveRoom> room = fixture.enter();
    QVERIFY(room);
    QCOMPARE(room->statusText(), "直播中");
    QPointer<FakeVideoEngine> engine = fixture.engines.at(0);
    room->setInputText(QStringLiteral("草稿"));
    fixture.rooms.close(room);
    // Checked without running the event loop: the player has to stop within close() itself, not
    // when the room is deleted later.
    QVERIFY(engine->disposed());
    QVERIFY(!room->engine());
    QCOMPARE(room->inputText(), "");
    // Closing clears the draft and the engine but keeps the last status, so the text does not
    // change while the room disappears.
    QCOMPARE(room->statusText(), "直播中");
    // The room is deleted by the event loop, hence the polling.
    QTRY_VERIFY(!room);
}

void LiveRoomTest::stageTexts()
{
    Rooms fixture;
    // The stage texts come from the catalogue, so a refusal is enough and no player has to be
    // built.
    fixture.answerWith(Json{{"success", false}});
    LiveRoom *first = fixture.enter(QStringLiteral("V1"));
    QVERIFY(first);
    QCOMPARE(first->title(), "某大学 · 27考研班");
    QCOMPARE(first->subtitle(), "冲刺班 · 王老师");
    QCOMPARE(first->streamChip(), "s-27");
    // V1 does not mention recordEnabled, so recording counts as on; V2 sets it to false.
    QCOMPARE(first->recordChip(), "云录制");
    QCOMPARE(first->onlineText(), "40 在线");
    QCOMPARE(first->onlineFigure(), "40");
    QCOMPARE(first->reservedFigure(), "12");
    QCOMPARE(first->handoutFigure(), "3");
    QCOMPARE(first->replayFigure(), "自动");

    // No course in the catalogue, defaults everywhere, no recording.
    LiveRoom *second = fixture.enter(QStringLiteral("V2"));
    QVERIFY(second);
    QCOMPARE(second->title(), "我的学习班级");
    QCOMPARE(second->subtitle(), "岚舟教育教研组");
    QCOMPARE(second->streamChip(), "流名待配置");
    QCOMPARE(second->recordChip(), "仅直播");
    QCOMPARE(second->replayFigure(), "关闭");
    QCOMPARE(second->onlineText(), "0 在线");
}

void LiveRoomTest::localActions()
{
    Rooms fixture;
    LiveRoom *room = fixture.enter();
    QVERIFY(room);
    // Taken after entering, so the permission request is not counted among the messages sent by
    // the actions below.
    const int sentBefore = int(fixture.script.sent.size());
    const QStringList initial = {"老师晚上好", "这节课讲院校梯队吗", "已签到"};
    QCOMPARE(room->messages(), initial);
    QCOMPARE(room->attendanceLabel(), "签到");
    QCOMPARE(room->handLabel(), "举手");
    QCOMPARE(room->handoutsLabel(), "讲义");

    room->signAttendance();
    // A second sign-in has no effect, which is why one new message is expected and not two.
    room->signAttendance();
    QVERIFY(room->attendanceSigned());
    QCOMPARE(room->attendanceLabel(), "已签到");
    // New messages go to the front, ahead of the three initial ones.
    QCOMPARE(room->messages(), QStringList{"已完成课堂签到"} + initial);

    room->toggleHand();
    QVERIFY(room->handRaised());
    QCOMPARE(room->handLabel(), "等待连麦");
    room->toggleHand();
    QVERIFY(!room->handRaised());
    // Newest first: the withdrawal stands before the raised hand.
    QCOMPARE(room->messages().mid(0, 2), (QStringList{"已取消举手", "已举手，等待老师连麦"}));

    room->openHandouts();
    QVERIFY(room->handoutsOpen());
    QCOMPARE(room->handoutsLabel(), "讲义已开");

    const qsizetype count = room->messages().size();
    room->setInputText(QStringLiteral("   "));
    room->send(); // empty: nothing happens
    QCOMPARE(room->messages().size(), count);
    // The blank draft is left as it was, since nothing was sent that would clear it.
    QCOMPARE(room->inputText(), "   ");
    // Unlike send(), ask() works without text: it posts a fixed message and clears the blanks.
    room->ask();
    QCOMPARE(room->messages().first(), "已进入提问队列");
    QCOMPARE(room->inputText(), "");

    room->setInputText(QStringLiteral("  老师能再讲一遍吗 "));
    room->ask();
    // Text is trimmed before it is posted, in ask() and in send() alike.
    QCOMPARE(room->messages().first(), "老师能再讲一遍吗");
    room->setInputText(QStringLiteral(" 收到 "));
    room->send();
    QCOMPARE(room->messages().first(), "收到");
    QCOMPARE(room->inputText(), "");
    QCOMPARE(fixture.script.sent.size(), sentBefore); // all local
}

QTEST_GUILESS_MAIN(LiveRoomTest)
#include "tst_live_room.moc"
