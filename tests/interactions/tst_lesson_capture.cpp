/*
 * Walks through marking a moment of a lesson, from pressing the control to the closed dialog, with
 * player, clock, device and backend faked. A press asks for the lesson's quota; the reply's mode
 * decides between the local and the cloud dialog, and the capture stays busy until that dialog
 * ends. The study page and full screen report through separate signals, recorded as text in
 * separate lists. Keeping a bookmark also adds an entry to the lesson interactions, which init()
 * loads first.
 */
#include "backend/account_summary.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "fake_capture_player.h"
#include "host/device_channel.h"
#include "interactions/capture_picture_saver.h"
#include "interactions/cloud_capture_dialog.h"
#include "interactions/lesson_capture.h"
#include "interactions/lesson_interactions.h"
#include "interactions/local_capture_dialog.h"
#include "interactions/text_prompt.h"
#include "support/fake_clock.h"
#include "support/fake_device_host.h"
#include "support/fake_transport.h"

#include <QtTest>

namespace {

Json parse(const QString &text)
{
    return Json::parse(text.toStdString());
}

// captureMode picks the dialog that opens, and remaining is the number the local dialog shows.
const QString localQuota = QStringLiteral(R"({"success":true,"enabled":true,"captureMode":"local","limit":5,"remaining":3})");
const QString cloudQuota = QStringLiteral(R"({"success":true,"enabled":true,"captureMode":"cloud","limit":3,"remaining":3})");

// Writes a flash as hexadecimal icon code, space and message, with "!" added for an error, as in
// "f712 截图标记失败!". One string comparison then covers icon, text and kind.
QString shown(const ActionFeedback &feedback)
{
    return QStringLiteral("%1 %2%3").arg(feedback.icon, 0, 16).arg(feedback.message, feedback.isError ? "!" : "");
}

} // namespace

class LessonCaptureTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusals_data();
    void refusals();
    void localFlowPausesAndEndsWithTheDialog();
    void cloudFlowFromFullScreen();
    void secondPressOnlyFlashes();
    void bookmark_data();
    void bookmark();
    void pageClosedWhileTheDialogIsOpen();

private:
    // Presses the study page's capture control and waits for the dialog of `quota`.
    void pressWith(const QString &quota)
    {
        transport().answer(QStringLiteral("getLessonCaptureQuota"), parse(quota));
        m_capture->capture();
        // The quota reply arrives through the event loop, so the dialog does not exist yet when
        // capture() returns.
        QTRY_VERIFY(m_capture->localDialog() || m_capture->cloudDialog());
    }
    FakeTransport &transport() { return *m_backend->transport; }

    std::unique_ptr<FakeBackend> m_backend;
    AccountSummary m_account;
    std::unique_ptr<MessageBar> m_messages;
    DialogService m_dialogs;
    TextPrompt m_prompt;
    FakeClock m_clock;
    std::unique_ptr<FakeCapturePlayer> m_player;
    FakeDeviceHost m_host;
    // Takes the address of m_host, which therefore has to be declared before it.
    DeviceChannel m_device{&m_host};
    std::unique_ptr<CapturePictureSaver> m_saver;
    std::unique_ptr<LessonInteractions> m_interactions;
    // Turns null on deletion, which lets cleanup() run after a test that has already deleted the
    // capture itself.
    QPointer<LessonCapture> m_capture;
    QStringList m_flashes;
    QStringList m_fullScreenFlashes;
};

void LessonCaptureTest::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_messages = std::make_unique<MessageBar>();
    m_player = std::make_unique<FakeCapturePlayer>(m_clock);
    m_saver = std::make_unique<CapturePictureSaver>(m_device, m_clock);
    m_account.publish({QStringLiteral("陈思远"), QStringLiteral("13800000001"), QStringLiteral("138****0001"),
                       QStringLiteral("DV0000000000000001")});
    m_interactions = std::make_unique<LessonInteractions>(LessonInteractions::Dependencies{
        m_backend->client, m_account, *m_messages, m_dialogs, m_prompt, m_clock, *m_player});
    // Gives the timeline one note at 01:30. The bookmark tests count entries from there, so this
    // answer must be scripted before showLesson() and the load must be finished before a test
    // starts.
    transport().answer(QStringLiteral("listLessonInteractions"),
                       parse(R"({"success":true,"notes":[{"id":"n1","positionMs":90000,"content":"后面的笔记"}]})"));
    m_interactions->showLesson(QStringLiteral("L1"), QStringLiteral("第一讲"));
    QTRY_VERIFY(!m_interactions->loading());

    m_capture = new LessonCapture({m_backend->client, m_account, m_clock, m_device, *m_messages, *m_player,
                                   *m_interactions, *m_saver});
    m_flashes.clear();
    m_fullScreenFlashes.clear();
    connect(m_capture, &LessonCapture::flashed, this, [this](const ActionFeedback &f) { m_flashes.append(shown(f)); });
    connect(m_capture, &LessonCapture::fullScreenFlashed, this,
            [this](const ActionFeedback &f) { m_fullScreenFlashes.append(shown(f)); });
}

void LessonCaptureTest::cleanup()
{
    delete m_capture;
}

void LessonCaptureTest::refusals_data()
{
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("flash");
    // The expected flash ends in "!" because refusals are errors; the same text without icon and
    // mark is expected in the message bar.
    QTest::newRow("engine not ready") << false << true << "f712 视频尚未就绪!";
    QTest::newRow("nobody signed in") << true << false << "f712 请先登录后再截图标记!";
}

void LessonCaptureTest::refusals()
{
    QFETCH(bool, ready);
    QFETCH(bool, signedIn);
    QFETCH(QString, flash);
    m_player->ready = ready;
    if (!signedIn)
        m_account.publish({});

    // A refusal is decided within the call, so nothing is awaited and no quota request may have
    // been sent.
    m_capture->capture();

    QCOMPARE(m_flashes, QStringList{flash});
    // mid(5) cuts the four icon digits and the space, and chopped(1) the "!". This fits four-digit
    // icons such as f712, not a five-digit one such as f008d.
    QCOMPARE(m_messages->text(), flash.mid(5).chopped(1));
    QVERIFY(!m_capture->busy());
    QCOMPARE(transport().sendCount(QStringLiteral("getLessonCaptureQuota")), 0);
}

void LessonCaptureTest::localFlowPausesAndEndsWithTheDialog()
{
    pressWith(localQuota);

    QVERIFY(m_capture->busy());
    // A press on the study page pauses the player once; the full-screen test below expects no
    // pause.
    QCOMPARE(m_player->pauses, 1);
    QCOMPARE(m_capture->localDialog()->remainingText(), QStringLiteral("本课节剩余 3 次"));
    QCOMPARE(transport().sentFor(QStringLiteral("getLessonCaptureQuota")).constFirst()["lessonId"], Json("L1"));

    // Closing without a choice ends the capture: the busy state falls, a hint replaces the
    // progress flash, and no bookmark is sent.
    m_capture->localDialog()->close();
    QTRY_VERIFY(!m_capture->busy());

    QVERIFY(!m_capture->localDialog());
    QCOMPARE(m_flashes, (QStringList{QStringLiteral("f008d 正在截图标记 01:05"),
                                     QStringLiteral("f800 本地图片不上传云端，请以截图窗口的保存结果为准")}));
    QCOMPARE(transport().sendCount(QStringLiteral("captureLessonSnapshot")), 0);
}

void LessonCaptureTest::cloudFlowFromFullScreen()
{
    transport().answer(QStringLiteral("getLessonCaptureQuota"), parse(cloudQuota));
    m_capture->captureFromFullScreen();
    QTRY_VERIFY(m_capture->cloudDialog());
    // A full-screen capture sets both flags, while one from the study page leaves fullScreenBusy()
    // false, as secondPressOnlyFlashes() checks.
    QVERIFY(m_capture->fullScreenBusy() && m_capture->busy());
    QCOMPARE(m_player->pauses, 0);
    // The cloud dialog goes on loading after it has opened, so the test waits for that before
    // closing it.
    QTRY_VERIFY(!m_capture->cloudDialog()->loading());

    m_capture->cloudDialog()->close();
    QTRY_VERIFY(!m_capture->fullScreenBusy());

    QVERIFY(!m_capture->busy());
    QCOMPARE(m_fullScreenFlashes, (QStringList{QStringLiteral("f008d 正在保存截图标记 01:05"),
                                               QStringLiteral("f800 截图结果可在画面收藏中查看")}));
}

// A press during a running capture may flash a hint but not start a second capture, hence the
// single quota request. The full-screen hint differs by what is running: 上一张截图 for the study
// page's capture, 上一条截图标记 for its own.
void LessonCaptureTest::secondPressOnlyFlashes()
{
    pressWith(localQuota);
    m_capture->capture();
    QCOMPARE(m_flashes.constLast(), QStringLiteral("f800 正在保存上一张截图"));

    m_capture->captureFromFullScreen(); // the study page's capture is running
    QCOMPARE(m_fullScreenFlashes.constLast(), QStringLiteral("f800 正在保存上一张截图"));
    QVERIFY(!m_capture->fullScreenBusy());
    QCOMPARE(transport().sendCount(QStringLiteral("getLessonCaptureQuota")), 1);
    m_capture->localDialog()->close();
    QTRY_VERIFY(!m_capture->busy());

    // The quota scripted by pressWith() still serves this later capture, because a reply set with
    // answer() is not used up by one request.
    m_capture->captureFromFullScreen();
    QTRY_VERIFY(m_capture->localDialog());
    m_capture->captureFromFullScreen();
    QCOMPARE(m_fullScreenFlashes.constLast(), QStringLiteral("f800 正在保存上一条截图标记"));
    m_capture->localDialog()->close();
    QTRY_VERIFY(!m_capture->fullScreenBusy());
}

void LessonCaptureTest::bookmark_data()
{
    QTest::addColumn<QString>("quota");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("flash");
    QTest::addColumn<QString>("timelineId"); // the new entry's id; "" when none is added

    // The id comes with spaces around it, and the new timeline entry is expected to carry the
    // trimmed "S9".
    const QString kept = QStringLiteral(R"({"success":true,"snapshotId":" S9 "})");
    QTest::newRow("from the local dialog") << localQuota << kept << "f635 已保存截图标记 01:05" << "S9";
    QTest::newRow("from the cloud dialog") << cloudQuota << kept << "f635 已保存截图标记 01:05" << "S9";
    QTest::newRow("refused") << localQuota << R"({"success":false,"msg":"课节不存在"})" << "f712 课节不存在!" << "";
    QTest::newRow("refused without a message") << localQuota << R"({"success":false})" << "f712 截图标记失败!" << "";
    // On a network failure the reply's own message is passed over for a fixed text that asks to
    // try later.
    QTest::newRow("network failure") << cloudQuota << R"({"success":false,"code":"NETWORK_UNAVAILABLE","msg":"网络连接失败"})"
                                     << "f712 截图标记失败，请稍后再试!" << "";
}

void LessonCaptureTest::bookmark()
{
    QFETCH(QString, quota);
    QFETCH(QString, answer);
    QFETCH(QString, flash);
    QFETCH(QString, timelineId);
    transport().answer(QStringLiteral("captureLessonSnapshot"), parse(answer));
    pressWith(quota);
    if (m_capture->cloudDialog())
        QTRY_VERIFY(!m_capture->cloudDialog()->loading());

    // pressWith() has made sure that one of the dialogs is open, so when there is no local one the
    // cloud dialog can be used without a check.
    m_capture->localDialog() ? m_capture->localDialog()->keepBookmark() : m_capture->cloudDialog()->keepBookmark();
    QTRY_VERIFY(!m_capture->busy());

    QCOMPARE(m_flashes.constLast(), flash);
    const Json sent = transport().sentFor(QStringLiteral("captureLessonSnapshot")).constFirst();
    QCOMPARE(sent["phone"], Json("13800000001"));
    QCOMPARE(sent["lessonId"], Json("L1"));
    // The fake player stands at 65 s, the 01:05 of the flashes, in a lesson of 300 s.
    QCOMPARE(sent["positionMs"], Json(65'000));
    QCOMPARE(sent["durationMs"], Json(300'000));
    QCOMPARE(sent["title"], Json("截图标记"));
    QCOMPARE(sent["note"], Json(""));
    const QList<TimelineEntry> &timeline = m_interactions->timelineEntries();
    // Without an expected id the bookmark was refused: the timeline keeps just the loaded note,
    // and the error also appears in the message bar.
    if (timelineId.isEmpty()) {
        QCOMPARE(timeline.size(), 1);
        QCOMPARE(m_messages->text(), flash.mid(5).chopped(1));
    } else {
        QCOMPARE(timeline.size(), 2);
        const TimelineEntry &kept = timeline.first(); // 01:05 sorts before the note at 01:30
        QCOMPARE(kept.id, timelineId);
        QCOMPARE(kept.label(), QStringLiteral("截图标记 01:05"));
        QVERIFY(kept.isSnapshot && kept.imageUrl.isEmpty());
    }
}

void LessonCaptureTest::pageClosedWhileTheDialogIsOpen()
{
    pressWith(localQuota);
    // Watches the dialog on its own, since m_capture can no longer be asked once it is deleted.
    QPointer<LocalCaptureDialog> dialog = m_capture->localDialog();

    delete m_capture;
    // Deleting the capture has to take the open dialog with it. The wait allows for the dialog
    // going away later, in the event loop.
    QTRY_VERIFY(!dialog);

    QCOMPARE(m_flashes.size(), 1); // only "正在截图标记"
    QCOMPARE(transport().sendCount(QStringLiteral("captureLessonSnapshot")), 0);
}

QTEST_GUILESS_MAIN(LessonCaptureTest)
#include "tst_lesson_capture.moc"
