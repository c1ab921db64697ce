/*
 * Drives the cloud capture dialog against a scripted server, a fake host and virtual time: reading
 * the quota, creating a job, polling it and opening the finished picture. A case first scripts the
 * transport's answers, then opens the dialog and presses its main button, calling settle() after
 * each step to run the clock until loading ends. What the main button does next depends on how the
 * last job ended, so the cases check its text together with the requests that were sent. The
 * dialog is created by the first call of dialog() in a test.
 */
#include "host/device_channel.h"
#include "interactions/cloud_capture_dialog.h"
#include "support/fake_device_host.h"
#include "support/fake_transport.h"
#include "support/virtual_clock.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Goes through UTF-8, which keeps the Chinese messages in the answers intact.
Json parse(const QString &text)
{
    return Json::parse(text.toStdString());
}

const QString openQuota = QStringLiteral(R"({"success":true,"enabled":true,"captureMode":"cloud","limit":3,"remaining":3})");
// Carries a remaining count, which is how the title moves from 3/3 to 2/3 while polling.
const QString pending = QStringLiteral(R"({"success":true,"pending":true,"state":"pending","remaining":2})");
// Has no remaining count, so the title keeps the last one it was given.
const QString done =
    QStringLiteral("{\"success\":true,\"pending\":false,\"state\":\"done\",\"imageUrl\":\"https://127.0.0.1/captures/a.png\"}");
// The state "failed" is what separates a job that is over from an answer that merely could not be
// read: only the former offers a new generation. Its count of 3 is the refund.
const QString failedJob =
    QStringLiteral(R"({"success":false,"code":"CAPTURE_FAILED","state":"failed","msg":"水印截图生成失败，次数已返还，可重新生成","remaining":3})");

} // namespace

class CloudCaptureDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void opening_data();
    void opening();
    void polling_data();
    void polling();
    void refreshPollsTheSameJob();
    void regenerateMakesANewRequest();
    void openPicture_data();
    void openPicture();
    void pendingJobFromTheArchivePollsAtOnce();
    void closingStopsPolling();

private:
    // Creates the dialog on the first call and returns the same one afterwards. The job id
    // therefore counts on the first call alone; later calls leave it out and still reach that
    // dialog.
    CloudCaptureDialog &dialog(const QString &pendingJobId = {})
    {
        if (!m_dialog)
            m_dialog = std::make_unique<CloudCaptureDialog>(
                CloudCaptureDialog::Dependencies{m_backend->client, m_clock, *m_device}, QStringLiteral("L2"), 42'000,
                pendingJobId);
        return *m_dialog;
    }
    // Opens with the quota and generates; the job answers from the script that follows.
    void generateWith(const QStringList &jobAnswers)
    {
        // answer() sets a reply that holds for repeated requests, while enqueue() below supplies
        // one reply per poll, in order.
        transport().answer(QStringLiteral("getLessonCaptureQuota"), parse(openQuota));
        transport().answer(QStringLiteral("createLessonCapture"), parse(R"({"success":true,"jobId":"J1","remaining":2})"));
        for (const QString &answer : jobAnswers)
            transport().enqueue(QStringLiteral("getLessonCapture"), parse(answer));
        dialog().open();
        // The quota has to be read before the main button is pressed.
        settle();
        dialog().pressMain();
        settle();
    }
    // Advances virtual time until the dialog is idle, so waits between polls cost no real time. A
    // failure here ends only this helper, and the calling test runs on. It does not suit a dialog
    // that is meant to keep polling.
    void settle() { QVERIFY(m_clock.runUntil([this] { return !dialog().loading(); })); }
    FakeTransport &transport() { return *m_backend->transport; }

    std::unique_ptr<FakeBackend> m_backend;
    // Not renewed by init(), so its time carries over from row to row; tests measure from a start
    // value of their own.
    VirtualClock m_clock;
    std::unique_ptr<FakeDeviceHost> m_host;
    std::unique_ptr<DeviceChannel> m_device;
    // Declared last and so destroyed first, because it works with the backend, the clock and the
    // device above.
    std::unique_ptr<CloudCaptureDialog> m_dialog;
};

void CloudCaptureDialogTest::init()
{
    // The old dialog has to go before the backend and the device that it was given are replaced.
    m_dialog.reset();
    m_backend = std::make_unique<FakeBackend>();
    m_host = std::make_unique<FakeDeviceHost>();
    // Opening an address succeeds unless a test sets another answer.
    m_host->answer(QStringLiteral("openUrl"), true);
    m_device = std::make_unique<DeviceChannel>(m_host.get());
}

void CloudCaptureDialogTest::opening_data()
{
    QTest::addColumn<QString>("quota");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("mainEnabled");
    QTest::addColumn<bool>("retryShown");

    QTest::newRow("open") << openQuota << "安全截图 · 剩余 3/3 次"
                          << "生成图片扣 1 次，生成失败返还；保存已有图片和收藏时间点不扣次数。" << true << false;
    // The button is disabled, yet there is no retry: the quota was read and is simply zero.
    QTest::newRow("used up") << R"({"success":true,"enabled":true,"limit":3,"remaining":0})" << "安全截图 · 剩余 0/3 次"
                             << "生成图片扣 1 次，生成失败返还；保存已有图片和收藏时间点不扣次数。" << false << false;
    // A missing count is not taken as unlimited: the button stays off and the title drops its
    // counter.
    QTest::newRow("no remaining counts as none left") << R"({"success":true,"enabled":true,"limit":3})" << "安全截图"
                                                      << "生成图片扣 1 次，生成失败返还；保存已有图片和收藏时间点不扣次数。"
                                                      << false << false;
    // A closed feature has its own text, even though the count of 0 alone would disable the button
    // as well.
    QTest::newRow("disabled") << R"({"success":true,"enabled":false,"limit":0,"remaining":0})" << "安全截图 · 剩余 0/0 次"
                              << "图片截图暂未开放，可以先收藏时间点。" << false << false;
    // Retry is offered when the quota could not be read. The server's own message is shown, and
    // the next row has the text used when there is none.
    QTest::newRow("refused") << R"({"success":false,"msg":"课节不存在"})" << "安全截图" << "课节不存在" << false << true;
    QTest::newRow("refused without a message") << R"({"success":false})" << "安全截图" << "额度读取失败" << false << true;
}

void CloudCaptureDialogTest::opening()
{
    QFETCH(QString, quota);
    QFETCH(QString, title);
    QFETCH(QString, status);
    QFETCH(bool, mainEnabled);
    QFETCH(bool, retryShown);
    transport().answer(QStringLiteral("getLessonCaptureQuota"), parse(quota));
    // This call creates the dialog, which has to report itself as loading even before open().
    QCOMPARE(dialog().status(), QStringLiteral("正在读取截图额度…"));
    QVERIFY(dialog().loading());

    dialog().open();
    settle();

    QCOMPARE(dialog().title(), title);
    QCOMPARE(dialog().status(), status);
    QCOMPARE(dialog().mainButtonText(), QStringLiteral("生成水印截图（1 次）"));
    QCOMPARE(dialog().mainEnabled(), mainEnabled);
    QCOMPARE(dialog().retryQuotaShown(), retryShown);
    QVERIFY(dialog().bookmarkShown());
    // Without a pending job, opening reads the quota and polls nothing.
    QCOMPARE(transport().sendCount(QStringLiteral("getLessonCapture")), 0);
}

void CloudCaptureDialogTest::polling_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("polls");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");

    // The first poll goes out at once and the others follow 2 seconds apart: three rounds have two
    // gaps, 4000 ms.
    QTest::newRow("done on the third round")
        << QStringList{pending, pending, done} << 3 << 4'000 << "水印截图已生成，保存图片不再扣次数。" << "打开图片保存"
        << "安全截图 · 剩余 2/3 次";
    QStringList twelvePending;
    // Thirteen answers for an expected 12 rounds: with one to spare, a dialog that polled too
    // often would show up as a count of 13.
    for (int round = 0; round < 13; ++round)
        twelvePending.append(pending);
    // Twelve rounds have 11 gaps of 2 seconds, 22 000 ms. Giving up is no failure, so the button
    // offers a refresh of the same job.
    QTest::newRow("still pending after 12 rounds") << twelvePending << 12 << 22'000
                                                   << "仍在生成中，稍后刷新即可，不会重复扣次。" << "刷新结果"
                                                   << "安全截图 · 剩余 2/3 次";
    QTest::newRow("failed job is refunded") << QStringList{pending, failedJob} << 2 << 2'000
                                            << "水印截图生成失败，次数已返还，可重新生成" << "重新生成（失败次数已返还）"
                                            << "安全截图 · 剩余 3/3 次";
    // "uncertain" ends the polling although pending is still true. The answer has no count, so the
    // title stays at the quota's 3/3.
    QTest::newRow("uncertain stops polling")
        << QStringList{R"({"success":true,"pending":true,"state":"uncertain"})"} << 1 << 0
        << "截图暂时无法读取，请稍后刷新" << "刷新结果" << "安全截图 · 剩余 3/3 次";
    // Without the state "failed" the job may still be alive, so the button refreshes and does not
    // generate again.
    QTest::newRow("unreadable answer") << QStringList{R"({"success":false,"code":"NETWORK_TIMEOUT","msg":"网络超时"})"} << 1
                                       << 0 << "网络超时" << "刷新结果" << "安全截图 · 剩余 3/3 次";
    // An empty address counts as no picture, even with success set.
    QTest::newRow("success without a picture ends too") << QStringList{R"({"success":true,"imageUrl":""})"} << 1 << 0
                                                        << "截图暂时无法读取，请稍后刷新" << "刷新结果"
                                                        << "安全截图 · 剩余 3/3 次";
}

void CloudCaptureDialogTest::polling()
{
    QFETCH(QStringList, answers);
    QFETCH(int, polls);
    QFETCH(int, elapsedMs);
    QFETCH(QString, status);
    QFETCH(QString, button);
    QFETCH(QString, title);

    transport().answer(QStringLiteral("getLessonCaptureQuota"), parse(openQuota));
    // Leaves out the remaining count, so that a change in the title can come only from the polls.
    transport().answer(QStringLiteral("createLessonCapture"), parse(R"({"success":true,"jobId":"J1"})"));
    for (const QString &answer : answers)
        transport().enqueue(QStringLiteral("getLessonCapture"), parse(answer));
    dialog().open();
    settle();
    // Taken after the quota has settled, so the difference below covers the job alone.
    const qint64 startMs = m_clock.nowMs();
    dialog().pressMain();
    settle();

    QCOMPARE(transport().sendCount(QStringLiteral("getLessonCapture")), polls);
    QCOMPARE(m_clock.nowMs() - startMs, elapsedMs);
    QCOMPARE(dialog().status(), status);
    QCOMPARE(dialog().mainButtonText(), button);
    QCOMPARE(dialog().title(), title);
    // However the polling ended, the button has to stay usable, as it leads to the next step.
    QVERIFY(dialog().mainEnabled());
    QVERIFY(!dialog().bookmarkShown()); // a job exists
    const Json create = transport().sentFor(QStringLiteral("createLessonCapture")).constFirst();
    // The position given to the dialog's constructor.
    QCOMPARE(create["positionMs"], Json(42'000));
    QVERIFY(!create.contains("localCapture"));
    for (const Json &poll : transport().sentFor(QStringLiteral("getLessonCapture")))
        QCOMPARE(poll["jobId"], Json("J1"));
}

// After an unclear end, the main button asks for the known job again. The create count stays at 1,
// so the refresh cannot use up another capture.
void CloudCaptureDialogTest::refreshPollsTheSameJob()
{
    // The first answer ends the polling at once; the second is left in the queue for the refresh.
    generateWith({R"({"success":true,"pending":true,"state":"uncertain"})", done});
    QCOMPARE(dialog().mainButtonText(), QStringLiteral("刷新结果"));

    dialog().pressMain();
    settle();

    QCOMPARE(dialog().mainButtonText(), QStringLiteral("打开图片保存"));
    QCOMPARE(transport().sendCount(QStringLiteral("createLessonCapture")), 1);
    QCOMPARE(transport().sentFor(QStringLiteral("getLessonCapture")).constLast()["jobId"], Json("J1"));
}

void CloudCaptureDialogTest::regenerateMakesANewRequest()
{
    generateWith({failedJob});
    QVERIFY(dialog().failed());
    // Kept now, because the second press replaces the dialog's id.
    const QString firstId = dialog().requestId();
    // The letter c, at least 16 digits, an underscore and a further number.
    QVERIFY(QRegularExpression(QStringLiteral("^c\\d{16,}_\\d+$")).match(firstId).hasMatch());

    // From here on a create request yields J2, so the job id below shows which request the dialog
    // follows.
    transport().answer(QStringLiteral("createLessonCapture"), parse(R"({"success":true,"jobId":"J2"})"));
    transport().enqueue(QStringLiteral("getLessonCapture"), parse(done));
    dialog().pressMain();
    settle();

    QVERIFY(!dialog().failed());
    QCOMPARE(dialog().jobId(), QStringLiteral("J2"));
    QCOMPARE(dialog().mainButtonText(), QStringLiteral("打开图片保存"));
    const QList<Json> creates = transport().sentFor(QStringLiteral("createLessonCapture"));
    QCOMPARE(creates.size(), 2);
    QCOMPARE(toQString(creates[0]["captureRequestId"].get<std::string>()), firstId);
    // A new generation needs an id of its own; with the old one the two requests could not be told
    // apart.
    QVERIFY(creates[1]["captureRequestId"] != creates[0]["captureRequestId"]);
}

void CloudCaptureDialogTest::openPicture_data()
{
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<bool>("hostOpens");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("opened"); // the address handed to the host, "" for none

    const QString freshUrl = QStringLiteral("https://127.0.0.1/captures/fresh.png");
    QTest::newRow("opened with the fresh address")
        << QStringLiteral(R"({"success":true,"imageUrl":"%1"})").arg(freshUrl) << true
        << "已打开图片，可在系统浏览器中保存；未重复扣次。" << freshUrl;
    // The address was handed over, but the host reported failure; the row still expects exactly
    // one call.
    QTest::newRow("host cannot open") << QStringLiteral(R"({"success":true,"imageUrl":"%1"})").arg(freshUrl) << false
                                      << "图片打开失败，请重试" << freshUrl;
    // Any address that is not a web one has to be stopped before the host is called, with the same
    // message as a failed opening.
    QTest::newRow("not a web address is never opened") << "{\"success\":true,\"imageUrl\":\"file:///etc/passwd\"}" << true
                                                        << "图片打开失败，请重试" << "";
    QTest::newRow("link refresh refused") << R"({"success":false,"msg":"截图已删除"})" << true << "截图已删除" << "";
    QTest::newRow("link refresh without a picture") << R"({"success":true})" << true << "图片链接刷新失败，请重试" << "";
}

// A press on the finished job asks for the picture's address again before opening it. The first
// answer holds a.png and the second fresh.png, so the address that reaches the host shows which
// one was used.
void CloudCaptureDialogTest::openPicture()
{
    QFETCH(QString, fresh);
    QFETCH(bool, hostOpens);
    QFETCH(QString, status);
    QFETCH(QString, opened);
    generateWith({done});
    // Overrides the answer from init() and has to come before the press.
    m_host->answer(QStringLiteral("openUrl"), hostOpens);
    transport().enqueue(QStringLiteral("getLessonCapture"), parse(fresh));

    dialog().pressMain();
    settle();

    QCOMPARE(dialog().status(), status);
    const QList<FakeDeviceHost::Call> calls = m_host->callsOf(QStringLiteral("openUrl"));
    // An empty expected address means that the host must not be called at all.
    QCOMPARE(calls.size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(calls.first().arguments.value(QStringLiteral("url")).toString(), opened);
    QCOMPARE(transport().sendCount(QStringLiteral("createLessonCapture")), 1);
    // The job stays finished after a failed opening, so the user can press again.
    QCOMPARE(dialog().mainButtonText(), QStringLiteral("打开图片保存"));
}

void CloudCaptureDialogTest::pendingJobFromTheArchivePollsAtOnce()
{
    transport().answer(QStringLiteral("getLessonCaptureQuota"), parse(openQuota));
    transport().enqueue(QStringLiteral("getLessonCapture"), parse(failedJob));
    // The id has to be passed here, on the call that creates the dialog.
    dialog(QStringLiteral("J7")).open();
    // Checked before settle(): the job is known from the start, not only after the first answer.
    QVERIFY(!dialog().bookmarkShown());
    settle();

    QCOMPARE(transport().sentFor(QStringLiteral("getLessonCapture")).constFirst()["jobId"], Json("J7"));
    // A dialog opened for a pending job offers no regeneration; it can refresh that job.
    QCOMPARE(dialog().mainButtonText(), QStringLiteral("刷新结果"));
    QVERIFY(!dialog().bookmarkShown());
    QVERIFY(!dialog().retryQuotaShown());
}

void CloudCaptureDialogTest::closingStopsPolling()
{
    transport().answer(QStringLiteral("getLessonCaptureQuota"), parse(openQuota));
    transport().answer(QStringLiteral("createLessonCapture"), parse(R"({"success":true,"jobId":"J1"})"));
    // A standing answer instead of a queue, so the job stays pending however often it is polled.
    transport().answer(QStringLiteral("getLessonCapture"), parse(pending));
    dialog().open();
    settle();
    dialog().pressMain();
    // Polls go out at 0 and 2 seconds, so after 3 seconds there are two and the next is due at 4.
    // settle() would not fit, as loading does not end here.
    m_clock.runFor(3s);
    QCOMPARE(transport().sendCount(QStringLiteral("getLessonCapture")), 2);
    QCOMPARE(dialog().status(), QStringLiteral("截图处理中，可关闭窗口，稍后在画面收藏中查看。"));
    QVERIFY(dialog().loading() && !dialog().mainEnabled());
    // Has to be connected before close(), which emits the signal at once.
    QSignalSpy finished(&dialog(), &CloudCaptureDialog::finished);

    dialog().close();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toString(), QStringLiteral("closed"));
    // Destroyed while the next round is still waiting on the clock. The 60 seconds that follow
    // would bring that round up if closing had not ended it.
    m_dialog.reset();
    m_clock.runFor(60s);

    QCOMPARE(transport().sendCount(QStringLiteral("getLessonCapture")), 2);
}

QTEST_GUILESS_MAIN(CloudCaptureDialogTest)
#include "tst_cloud_capture_dialog.moc"
