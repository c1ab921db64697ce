/*
 * Clicks through the local and the cloud capture dialogs against scripted answers, a fake player
 * and a temporary pictures folder. init() builds the lesson model on the backend, the capture
 * object on that model, and last the window that shows the capture object. A test then scripts its
 * answers, calls capture() and follows the labels until the picture is saved or offered for
 * opening. Answers given with enqueue() are used up before the standing one given with answer(),
 * which is how a first request fails and the next succeeds. The window must be torn down before
 * the capture object.
 */
#include "backend/account_summary.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "interactions/capture_picture_saver.h"
#include "interactions/fake_capture_player.h"
#include "interactions/lesson_capture.h"
#include "interactions/lesson_interactions.h"
#include "interactions/text_prompt.h"
#include "support/fake_clock.h"
#include "support/fake_device_host.h"
#include "support/fake_transport.h"
#include "ui/component_host.h"
#include "ui/window_probe.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

const QByteArray dialogsQml = R"(
import QtQuick
import Veltrano.Ui
CaptureDialogs {}
)";

Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

// The two capture dialogs as a study page shows them, over a scripted backend, a fake
// player and a real pictures folder: what each shows and offers at each step, and that
// nothing but their own buttons closes them.
class CaptureDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void localDialogSavesAndStaysOpenUntilClosed();
    void cloudDialogShowsTheJobAndItsButtons();
    void failedRequestShowsItsMessage_data();
    void failedRequestShowsItsMessage();

private:
    void load() { QVERIFY(m_host->load(dialogsQml, {{"capture", QVariant::fromValue<QObject *>(m_capture)}}, QSize(800, 600))); }
    QQuickItem *item(const char *name) const { return m_host->find(QString::fromLatin1(name)); }
    // The item has to exist already, so tests wait until the dialog is shown before they read its
    // labels.
    QString textOf(const char *name) const { return item(name)->property("text").toString(); }
    // A missing item counts as not shown, so a negated check holds both for a hidden item and for
    // a dialog whose content is gone.
    bool shown(const char *name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // Waits until the popup has finished opening, so that a screenshot shows it whole.
    void waitOpened(const char *name)
    {
        // A Qt Quick popup is a QObject but not an item, so it is looked up among the root's
        // object children instead of through item().
        QObject *popup = m_host->root->findChild<QObject *>(QString::fromLatin1(name));
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
    }
    void click(const char *name) { WindowProbe::click(&m_host->window, item(name)); }
    FakeTransport &transport() { return *m_backend->transport; }

    // Each member stands below the ones it is built on: the player below the clock, the saver
    // below the device and the clock, the interactions below all their dependencies. Members are
    // destroyed in reverse, so a user goes before what it refers to; keep that order when adding
    // one.
    std::unique_ptr<FakeBackend> m_backend;
    AccountSummary m_account;
    MessageBar m_messages;
    DialogService m_dialogs;
    TextPrompt m_prompt;
    FakeClock m_clock;
    std::unique_ptr<FakeCapturePlayer> m_player;
    // One folder for the whole run, which init() does not empty. The local dialog test expects
    // exactly one file in it and runs before the failed-request rows, whose local cases save
    // pictures there too.
    QTemporaryDir m_pictures;
    FakeDeviceHost m_deviceHost;
    DeviceChannel m_device{&m_deviceHost};
    std::unique_ptr<CapturePictureSaver> m_saver;
    std::unique_ptr<LessonInteractions> m_interactions;
    // Created with new and deleted in cleanup(). The QPointer turns null if the object is
    // destroyed earlier, and the delete then does nothing.
    QPointer<LessonCapture> m_capture;
    std::unique_ptr<ComponentHost> m_host;
};

void CaptureDialogsTest::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_player = std::make_unique<FakeCapturePlayer>(m_clock);
    // Sends saved pictures to the temporary folder, where a test can count them and the user's own
    // pictures stay untouched.
    m_deviceHost.answer(QStringLiteral("getPicturesPath"), m_pictures.path());
    m_saver = std::make_unique<CapturePictureSaver>(m_device, m_clock);
    m_account.publish({QStringLiteral("陈思远"), QStringLiteral("13800000001"), QStringLiteral("138****0001"),
                       QStringLiteral("DV0000000000000001")});
    m_interactions = std::make_unique<LessonInteractions>(LessonInteractions::Dependencies{
        m_backend->client, m_account, m_messages, m_dialogs, m_prompt, m_clock, *m_player});
    // Scripted before showLesson(), which asks the backend for the lesson's posts.
    transport().answer(QStringLiteral("listLessonInteractions"), parse(R"({"success":true})"));
    m_interactions->showLesson(QStringLiteral("L1"), QStringLiteral("第一讲"));
    m_capture = new LessonCapture(
        {m_backend->client, m_account, m_clock, m_device, m_messages, *m_player, *m_interactions, *m_saver});
    m_host = std::make_unique<ComponentHost>();
    load();
}

void CaptureDialogsTest::cleanup()
{
    // The window goes first because its QML is still bound to the capture object deleted on the
    // next line.
    m_host.reset();
    delete m_capture;
}

void CaptureDialogsTest::localDialogSavesAndStaysOpenUntilClosed()
{
    // The quota answer picks the dialog through captureMode and supplies the 3 in the remaining
    // label; the answer to createLessonCapture below later brings it down to 2.
    transport().answer(QStringLiteral("getLessonCaptureQuota"),
                       parse(R"({"success":true,"enabled":true,"captureMode":"local","limit":5,"remaining":3})"));
    transport().answer(QStringLiteral("createLessonCapture"), parse(R"({"success":true,"localAuthorized":true,"remaining":2})"));
    m_capture->capture();
    QTRY_VERIFY(shown("localCaptureStatus"));
    QCOMPARE(textOf("localCaptureTitle"), QStringLiteral("本地课程截图"));
    QCOMPARE(textOf("localCaptureRemaining"), QStringLiteral("本课节剩余 3 次"));
    QCOMPARE(textOf("localCaptureMain"), QStringLiteral("截图并保存（1 次）"));
    QVERIFY(shown("localCaptureBookmark"));
    waitOpened("localCaptureView");
    m_host->screenshot(QStringLiteral("capture-local-open"));

    // Neither a click outside nor Escape closes it while it works.
    transport().delay = std::chrono::milliseconds(300);
    // The delay of 300 ms set above keeps the request under way while the progress is checked and
    // the outside click and Escape arrive. With an instant answer those two would hit a dialog
    // that has already finished.
    click("localCaptureMain");
    // Checked without waiting: the click itself has to switch the dialog to its busy look, before
    // any answer is back.
    QVERIFY(shown("localCaptureProgress"));
    QVERIFY(!item("localCaptureClose")->isEnabled() && !item("localCaptureMain")->isEnabled());
    QTest::mouseClick(&m_host->window, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(&m_host->window, Qt::Key_Escape);
    QTRY_COMPARE(textOf("localCaptureMain"), QStringLiteral("已保存"));
    QVERIFY(shown("localCaptureStatus"));

    QCOMPARE(textOf("localCaptureStatus"), QStringLiteral("已保存到本机图片目录／相册，仅扣 1 次。图片不上传云端。"));
    // The 2 comes from the answer to createLessonCapture; the quota answer still says 3.
    QCOMPARE(textOf("localCaptureRemaining"), QStringLiteral("本课节剩余 2 次"));
    QVERIFY(!shown("localCaptureBookmark"));
    QVERIFY(!item("localCaptureMain")->isEnabled());
    // One press leaves one file, in a subfolder of the pictures path.
    QCOMPARE(QDir(m_pictures.filePath(QStringLiteral("VELTRANO"))).entryList(QDir::Files).size(), 1);
    m_host->screenshot(QStringLiteral("capture-local-saved"));

    // The same key that had no effect during the work closes the dialog once the picture is saved.
    QTest::keyClick(&m_host->window, Qt::Key_Escape);
    QTRY_VERIFY(!m_capture->busy());
    QTRY_VERIFY(!shown("localCaptureStatus"));
}

void CaptureDialogsTest::cloudDialogShowsTheJobAndItsButtons()
{
    // Three quota answers in sequence. The first one names the cloud mode, so capture() opens that
    // dialog; the second fails and leaves the dialog without a quota; the standing one serves the
    // retry with 3 of 3.
    transport().enqueue(QStringLiteral("getLessonCaptureQuota"), parse(R"({"success":true,"captureMode":"cloud"})"));
    transport().enqueue(QStringLiteral("getLessonCaptureQuota"), parse(R"({"success":false,"msg":"<b>额度</b>暂不可读"})"));
    transport().answer(QStringLiteral("getLessonCaptureQuota"),
                       parse(R"({"success":true,"enabled":true,"captureMode":"cloud","limit":3,"remaining":3})"));
    m_capture->capture();
    QTRY_VERIFY(shown("cloudCaptureStatus"));
    QTRY_COMPARE(textOf("cloudCaptureStatus"), QStringLiteral("<b>额度</b>暂不可读"));
    // Comparing the text property is not enough: it returns the string as it was set even when the
    // label draws the markup as bold.
    QVERIFY(WindowProbe::markupRenderedAsStyle(&m_host->window).isEmpty());
    QVERIFY(shown("cloudCaptureRetryQuota"));
    // With no quota read there is nothing to spend, so the retry is the way forward.
    QVERIFY(!item("cloudCaptureMain")->isEnabled());

    click("cloudCaptureRetryQuota");
    QTRY_COMPARE(textOf("cloudCaptureTitle"), QStringLiteral("安全截图 · 剩余 3/3 次"));
    QVERIFY(!shown("cloudCaptureRetryQuota"));
    QVERIFY(shown("cloudCaptureBookmark"));

    // The cloud path takes two steps: this answer names a job, and getLessonCapture then returns
    // the picture's address and the new remaining count. The title goes from 3/3 to 2/3, its limit
    // still being the one from the quota answer.
    transport().answer(QStringLiteral("createLessonCapture"), parse(R"({"success":true,"jobId":"J1"})"));
    transport().answer(QStringLiteral("getLessonCapture"),
                       parse("{\"success\":true,\"imageUrl\":\"https://127.0.0.1:1/captures/J1.png\",\"remaining\":2}"));
    click("cloudCaptureMain");
    QTRY_COMPARE(textOf("cloudCaptureMain"), QStringLiteral("打开图片保存"));
    QCOMPARE(textOf("cloudCaptureTitle"), QStringLiteral("安全截图 · 剩余 2/3 次"));
    QVERIFY(!shown("cloudCaptureBookmark"));
    // Nothing listens at that address: the dialog says the preview did not load.
    QTRY_VERIFY(shown("cloudCapturePreviewMissing"));
    waitOpened("cloudCaptureView");
    m_host->screenshot(QStringLiteral("capture-cloud-done"));

    // The picture is finished by now, so the close button ends the capture: busy() turns false and
    // the dialog's content goes.
    click("cloudCaptureClose");
    QTRY_VERIFY(!m_capture->busy());
    QTRY_VERIFY(!shown("cloudCaptureStatus"));
}

// A request for the picture that fails shows the failure's own message in either dialog,
// the dialog's fixed text only when the failure has none, and the retry sends the same
// request identifier.
void CaptureDialogsTest::failedRequestShowsItsMessage_data()
{
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<QString>("failure"); // the first answer to createLessonCapture
    QTest::addColumn<QString>("status");

    const QString unavailable = QStringLiteral(
        R"({"success":false,"code":"SERVICE_UNAVAILABLE","httpStatus":503,"retryable":true,"msg":"服务暂时不可用，请稍后重试"})");
    const QString timeout = QStringLiteral(R"({"success":false,"code":"NETWORK_TIMEOUT","retryable":true,"msg":"连接超时，请检查网络后重试"})");
    const QString refused = QStringLiteral(R"({"success":false,"code":"CAPTURE_LIMIT","msg":"本课节截图次数已用完"})");
    // The one failure without a msg, and so the one case where a dialog falls back to its own
    // text.
    const QString bare = QStringLiteral(R"({"success":false})");
    // Four failures in two dialogs give eight rows. The expected status is the same in both
    // dialogs except in the last row, where each has its own fixed text.
    for (const bool cloud : {false, true}) {
        const QByteArray dialog = cloud ? "cloud, " : "local, ";
        QTest::newRow(dialog + "503 without an answer") << cloud << unavailable << "服务暂时不可用，请稍后重试";
        QTest::newRow(dialog + "time-out") << cloud << timeout << "连接超时，请检查网络后重试";
        QTest::newRow(dialog + "refused") << cloud << refused << "本课节截图次数已用完";
        QTest::newRow(dialog + "no message")
            << cloud << bare
            << (cloud ? QStringLiteral("提交失败，请重试") : QStringLiteral("授权结果未确认，请在此重试；相同请求不会重复扣次"));
    }
}

void CaptureDialogsTest::failedRequestShowsItsMessage()
{
    QFETCH(bool, cloud);
    QFETCH(QString, failure);
    QFETCH(QString, status);
    const char *statusLabel = cloud ? "cloudCaptureStatus" : "localCaptureStatus";
    const char *mainButton = cloud ? "cloudCaptureMain" : "localCaptureMain";

    // captureMode chooses the dialog under test, and a remaining count of 3 lets its main button
    // become enabled.
    transport().answer(QStringLiteral("getLessonCaptureQuota"),
                       Json{{"success", true}, {"enabled", true}, {"captureMode", cloud ? "cloud" : "local"},
                            {"limit", 5}, {"remaining", 3}});
    // The queued failure is spent on the first request; the second, sent by the retry, gets the
    // standing success below.
    transport().enqueue(QStringLiteral("createLessonCapture"), Json::parse(failure.toStdString()));
    transport().answer(QStringLiteral("createLessonCapture"),
                       cloud ? parse(R"({"success":true,"jobId":"J1"})")
                             : parse(R"({"success":true,"localAuthorized":true,"remaining":2})"));
    // Needed by the cloud rows, which look up job J1 after it is accepted. A local row finishes on
    // the createLessonCapture answer.
    transport().answer(QStringLiteral("getLessonCapture"),
                       parse("{\"success\":true,\"imageUrl\":\"https://127.0.0.1:1/captures/J1.png\"}"));
    m_capture->capture();
    // The button depends on the quota, so it has to be both visible and enabled before a click can
    // count.
    QTRY_VERIFY(shown(mainButton) && item(mainButton)->isEnabled());
    waitOpened(cloud ? "cloudCaptureView" : "localCaptureView");

    click(mainButton);
    QTRY_COMPARE(textOf(statusLabel), status);
    // A failure must give the button back, since it doubles as the retry.
    QTRY_VERIFY(item(mainButton)->isEnabled());
    click(mainButton);
    QTRY_COMPARE(textOf(mainButton), cloud ? QStringLiteral("打开图片保存") : QStringLiteral("已保存"));
    const QList<Json> requests = transport().sentFor(QStringLiteral("createLessonCapture"));
    // Exactly two requests went out, one per click. Because both carry the same captureRequestId,
    // the backend can tell the second is a repeat and need not charge the student twice.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[1]["captureRequestId"], requests[0]["captureRequestId"]);
}

QTEST_MAIN(CaptureDialogsTest)
#include "tst_capture_dialogs.moc"
