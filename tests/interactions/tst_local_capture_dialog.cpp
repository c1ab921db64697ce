/*
 * Drives LocalCaptureDialog through quota reading, authorisation and saving, with fakes in place
 * of network, player and device host. A press first reads getLessonCaptureQuota, then has a
 * picture grabbed from the player, authorised through createLessonCapture and written as a file
 * under a temporary pictures folder. Tests script the transport answers before pressing, wait for
 * the dialog to stop being busy, then compare its texts, the requests sent, the grabs made and the
 * files on disk. The central rule is that one picture costs at most one charge, whichever step has
 * to be retried.
 */
#include "fake_capture_player.h"
#include "host/device_channel.h"
#include "interactions/capture_picture_saver.h"
#include "interactions/local_capture_dialog.h"
#include "support/fake_clock.h"
#include "support/fake_device_host.h"
#include "support/fake_transport.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// toStdString() yields UTF-8, which keeps the Chinese messages in the scripted answers intact for
// the JSON parser.
Json parse(const QString &text)
{
    return Json::parse(text.toStdString());
}

// Starting at 3 and leaving 2 after authorisation makes a charge visible as a change in the count.
const QString quotaOf3 = QStringLiteral(R"({"success":true,"enabled":true,"captureMode":"local","limit":5,"remaining":3})");
const QString authorizedLeaving2 = QStringLiteral(R"({"success":true,"localAuthorized":true,"remaining":2})");
// Expected texts are spelled out here, so a wording change in the dialog has to be repeated in
// these constants.
const QString savedText = QStringLiteral("已保存到本机图片目录／相册，仅扣 1 次。图片不上传云端。");
const QString retrySaveText = QStringLiteral("图片已获得授权，但保存失败。请在此重试保存同一图片，不再扣次。");
const QString unconfirmedText = QStringLiteral("授权结果未确认，请在此重试；相同请求不会重复扣次");

} // namespace

class LocalCaptureDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void opensWithTheQuotaCount();
    void press_data();
    void press();
    void unconfirmedAuthorisationRetriesTheSameRequestAndPicture();
    void failedSaveRetriesOnlyTheSave();
    void cannotBeClosedWhileBusy();
    void closeAndBookmarkOutcomes();

private:
    // The dialog is built on first use, so a test can script the fakes beforehand, and resetting
    // m_dialog makes the next call build a fresh one. It starts with lesson L1, position 65,000 ms
    // and a count of 3, which stays on display until an answer changes it.
    LocalCaptureDialog &dialog()
    {
        if (!m_dialog)
            m_dialog = std::make_unique<LocalCaptureDialog>(
                LocalCaptureDialog::Dependencies{m_backend->client, m_clock, *m_player, *m_saver}, QStringLiteral("L1"),
                65'000, 3);
        return *m_dialog;
    }
    // Work continues after the dialog's own pressMain() returns, so this spins the event loop
    // until busy() clears. Tests that inspect the busy state must call the dialog directly.
    void pressMain()
    {
        dialog().pressMain();
        QTRY_VERIFY(!dialog().busy());
    }
    // A missing folder gives an empty list, so cases that never reach the save count 0 files.
    QStringList savedFiles() const
    {
        return QDir(m_pictures->filePath(QStringLiteral("VELTRANO"))).entryList(QDir::Files);
    }
    FakeTransport &transport() { return *m_backend->transport; }

    // Members are destroyed in reverse order, so the dialog goes before the saver, player, clock
    // and backend it was given.
    std::unique_ptr<FakeBackend> m_backend;
    FakeClock m_clock;
    std::unique_ptr<FakeCapturePlayer> m_player;
    std::unique_ptr<QTemporaryDir> m_pictures;
    std::unique_ptr<FakeDeviceHost> m_host;
    std::unique_ptr<DeviceChannel> m_device;
    std::unique_ptr<CapturePictureSaver> m_saver;
    std::unique_ptr<LocalCaptureDialog> m_dialog;
};

// Qt Test runs this before each test function and again before each data row, so no answers, grabs
// or files carry over. The old dialog is dropped first because it was built on the objects
// replaced below.
void LocalCaptureDialogTest::init()
{
    m_dialog.reset();
    m_backend = std::make_unique<FakeBackend>();
    m_player = std::make_unique<FakeCapturePlayer>(m_clock);
    m_pictures = std::make_unique<QTemporaryDir>();
    m_host = std::make_unique<FakeDeviceHost>();
    // Directs saved pictures into the temporary directory; savedFiles() looks in the VELTRANO
    // folder beneath it.
    m_host->answer(QStringLiteral("getPicturesPath"), m_pictures->path());
    m_device = std::make_unique<DeviceChannel>(m_host.get());
    m_saver = std::make_unique<CapturePictureSaver>(*m_device, m_clock);
}

void LocalCaptureDialogTest::opensWithTheQuotaCount()
{
    // No quota answer is scripted here: the 3 comes from the constructor argument.
    QCOMPARE(dialog().remainingText(), QStringLiteral("本课节剩余 3 次"));
    QCOMPARE(dialog().mainButtonText(), QStringLiteral("截图并保存（1 次）"));
    QVERIFY(dialog().mainEnabled() && dialog().closeEnabled() && dialog().bookmarkShown());
    QVERIFY(dialog().status().startsWith(QStringLiteral("在本机生成课程图片")));
    QVERIFY(QRegularExpression(QStringLiteral("^local_\\d{16,}_\\d+$")).match(dialog().requestId()).hasMatch());
}

void LocalCaptureDialogTest::press_data()
{
    QTest::addColumn<QString>("quota");
    QTest::addColumn<QString>("create"); // "" when the request must not be sent
    QTest::addColumn<int>("level");      // colour bytes of the grabbed picture
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<int>("files");

    QTest::newRow("saved") << quotaOf3 << authorizedLeaving2 << 0x80 << savedText << "已保存" << "本课节剩余 2 次" << 1;
    // The refusal still updates the count, from the initial 3 to the 0 in the answer.
    QTest::newRow("allowance used up")
        << R"({"success":true,"enabled":true,"captureMode":"local","remaining":0})" << "" << 0x80
        << "本课节截图次数已用完" << "截图并保存（1 次）" << "本课节剩余 0 次" << 0;
    QTest::newRow("lesson not in local mode")
        << R"({"success":true,"enabled":true,"captureMode":"cloud","remaining":3})" << "" << 0x80
        << "后台尚未开放本地截图，本次不扣次数" << "截图并保存（1 次）" << "本课节剩余 3 次" << 0;
    // With no remaining field in the answer, the initial 3 stays.
    QTest::newRow("pictures disabled") << R"({"success":true,"enabled":false,"captureMode":"local"})" << "" << 0x80
                                       << "后台尚未开放本地截图，本次不扣次数" << "截图并保存（1 次）"
                                       << "本课节剩余 3 次" << 0;
    // Level 5 is dark enough to count as black, while 0x80 passes. The check comes before
    // authorisation, so a black picture costs nothing.
    QTest::newRow("black frame") << quotaOf3 << "" << 5 << "当前画面全黑，请播放至有内容的位置再试；本次不扣次数"
                                 << "截图并保存（1 次）" << "本课节剩余 3 次" << 0;
    QTest::newRow("refused with a message") << quotaOf3 << R"({"success":false,"msg":"本课节截图次数已用完"})" << 0x80
                                            << "本课节截图次数已用完" << "截图并保存（1 次）" << "本课节剩余 3 次" << 0;
    // Success alone is not enough: without localAuthorized being true and without a message, the
    // result counts as unconfirmed and the count is left alone.
    QTest::newRow("not authorised, no message") << quotaOf3 << R"({"success":true,"localAuthorized":false})" << 0x80
                                                << unconfirmedText << "截图并保存（1 次）" << "本课节剩余 3 次" << 0;
    QTest::newRow("answer lost") << quotaOf3 << R"({"success":false,"code":"NETWORK_UNAVAILABLE","msg":"网络连接失败"})"
                                 << 0x80 << "网络连接失败" << "截图并保存（1 次）" << "本课节剩余 3 次" << 0;
    QTest::newRow("quota not read")
        << R"({"success":false,"code":"SERVICE_UNAVAILABLE","httpStatus":503,"msg":"服务暂时不可用，请稍后重试"})" << ""
        << 0x80 << "服务暂时不可用，请稍后重试" << "截图并保存（1 次）" << "本课节剩余 3 次" << 0;
    // The dialog subtracts the charge itself when the answer gives no count: 3 - 1 = 2.
    QTest::newRow("no remaining in the answer lowers the count")
        << quotaOf3 << R"({"success":true,"localAuthorized":true})" << 0x80 << savedText << "已保存" << "本课节剩余 2 次"
        << 1;
}

void LocalCaptureDialogTest::press()
{
    QFETCH(QString, quota);
    QFETCH(QString, create);
    QFETCH(int, level);
    QFETCH(QString, status);
    QFETCH(QString, button);
    QFETCH(QString, remaining);
    QFETCH(int, files);
    transport().answer(QStringLiteral("getLessonCaptureQuota"), parse(quota));
    if (!create.isEmpty())
        transport().answer(QStringLiteral("createLessonCapture"), parse(create));
    m_player->frame = [level](int width, int height) { return uniformFrame(width, height, (unsigned char)level); };

    pressMain();

    QCOMPARE(dialog().status(), status);
    QCOMPARE(dialog().mainButtonText(), button);
    QCOMPARE(dialog().remainingText(), remaining);
    // Only a saved picture ends the use of the main button; after every other outcome in the table
    // it can be pressed again.
    QCOMPARE(dialog().mainEnabled(), !dialog().saved());
    QCOMPARE(dialog().bookmarkShown(), !dialog().authorized());
    QCOMPARE(transport().sendCount(QStringLiteral("createLessonCapture")), create.isEmpty() ? 0 : 1);
    QCOMPARE(savedFiles().size(), files);
    if (!create.isEmpty()) {
        const Json sent = transport().sentFor(QStringLiteral("createLessonCapture")).constFirst();
        QCOMPARE(sent["lessonId"], Json("L1"));
        QCOMPARE(sent["positionMs"], Json(65'000));
        QCOMPARE(sent["localCapture"], Json(true));
        // The id is still the one sent after the press, whether it succeeded or failed, which is
        // what lets a retry repeat the same request.
        QCOMPARE(toQString(sent["captureRequestId"].get<std::string>()), dialog().requestId());
    }
    if (files == 1) {
        const QImage saved(QDir(m_pictures->filePath(QStringLiteral("VELTRANO"))).filePath(savedFiles().first()));
        QCOMPARE(saved.size(), QSize(1280, 720));
    }
}

void LocalCaptureDialogTest::unconfirmedAuthorisationRetriesTheSameRequestAndPicture()
{
    transport().answer(QStringLiteral("getLessonCaptureQuota"), parse(quotaOf3));
    transport().enqueue(QStringLiteral("createLessonCapture"),
                        parse(R"({"success":false,"code":"NETWORK_TIMEOUT","msg":"连接超时，请检查网络后重试"})"));
    pressMain();
    QCOMPARE(dialog().status(), QStringLiteral("连接超时，请检查网络后重试"));

    // The first charge went through: the quota now reads 0, and the retry must still go out
    // (with the picture already held) and be answered from the first request.
    transport().answer(QStringLiteral("getLessonCaptureQuota"),
                       parse(R"({"success":true,"enabled":true,"captureMode":"local","remaining":0})"));
    transport().answer(QStringLiteral("createLessonCapture"), parse(R"({"success":true,"localAuthorized":true})"));
    // A different grey from the first picture's 0x80, so a second grab would show up in the saved
    // pixel.
    m_player->frame = [](int width, int height) { return uniformFrame(width, height, 0x30); };
    pressMain();

    QCOMPARE(dialog().status(), savedText);
    // The second quota answer takes the count from 3 to 0, and the authorisation without a count
    // then has nothing left to subtract.
    QCOMPARE(dialog().remainingText(), QStringLiteral("本课节剩余 0 次")); // lowered, never below 0
    QCOMPARE(m_player->grabs.size(), 1);
    const QList<Json> creates = transport().sentFor(QStringLiteral("createLessonCapture"));
    QCOMPARE(creates.size(), 2);
    QCOMPARE(creates[0]["captureRequestId"], creates[1]["captureRequestId"]);
    const QImage saved(QDir(m_pictures->filePath(QStringLiteral("VELTRANO"))).filePath(savedFiles().first()));
    QCOMPARE(saved.pixelColor(0, 0), QColor(0x80, 0x80, 0x80)); // the first picture, not a new grab
}

void LocalCaptureDialogTest::failedSaveRetriesOnlyTheSave()
{
    transport().answer(QStringLiteral("getLessonCaptureQuota"), parse(quotaOf3));
    transport().answer(QStringLiteral("createLessonCapture"), parse(authorizedLeaving2));
    // A plain file occupying the folder's name makes the save fail after authorisation has
    // succeeded.
    QFile blocker(m_pictures->filePath(QStringLiteral("VELTRANO")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    pressMain();

    QCOMPARE(dialog().status(), retrySaveText);
    QCOMPARE(dialog().mainButtonText(), QStringLiteral("重试保存同一图片"));
    QVERIFY(dialog().mainEnabled());
    QVERIFY(!dialog().bookmarkShown());
    QCOMPARE(dialog().remainingText(), QStringLiteral("本课节剩余 2 次"));

    QVERIFY(blocker.remove());
    // Counts requests of every kind, so the retry may neither read the quota nor authorise again.
    const int sentBefore = int(transport().sent.size());
    pressMain();

    QCOMPARE(dialog().status(), savedText);
    QCOMPARE(int(transport().sent.size()), sentBefore);
    QCOMPARE(m_player->grabs.size(), 1);
    QCOMPARE(savedFiles().size(), 1);
}

void LocalCaptureDialogTest::cannotBeClosedWhileBusy()
{
    transport().answer(QStringLiteral("getLessonCaptureQuota"), parse(quotaOf3));
    transport().answer(QStringLiteral("createLessonCapture"), parse(authorizedLeaving2));
    // The delay holds the answers back, leaving the dialog busy long enough to be tested.
    transport().delay = std::chrono::milliseconds(20);
    QSignalSpy finished(&dialog(), &LocalCaptureDialog::finished);

    dialog().pressMain();
    QVERIFY(dialog().busy());
    QVERIFY(!dialog().mainEnabled() && !dialog().closeEnabled());
    // Closing, bookmarking and pressing again must all be ignored while busy; a second press
    // getting through would send another createLessonCapture.
    dialog().close();
    dialog().keepBookmark();
    dialog().pressMain();
    QTRY_VERIFY(!dialog().busy());

    // Still 0 after the save has completed: saving does not finish the dialog by itself.
    QCOMPARE(finished.size(), 0);
    QCOMPARE(transport().sendCount(QStringLiteral("createLessonCapture")), 1);
    QCOMPARE(savedFiles().size(), 1);
}

void LocalCaptureDialogTest::closeAndBookmarkOutcomes()
{
    QSignalSpy finished(&dialog(), &LocalCaptureDialog::finished);
    dialog().keepBookmark();
    dialog().close(); // already finished: nothing more
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toString(), QStringLiteral("bookmark"));

    // A finished dialog emits nothing more, so the plain close needs a new dialog and its own spy.
    m_dialog.reset();
    QSignalSpy closed(&dialog(), &LocalCaptureDialog::finished);
    dialog().close();
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toString(), QString());
}

// Runs on QCoreApplication, so no display is needed; QImage works without a GUI application.
QTEST_GUILESS_MAIN(LocalCaptureDialogTest)
#include "tst_local_capture_dialog.moc"
