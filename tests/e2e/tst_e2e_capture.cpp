/*
 * Drives picture capture against a server process that initTestCase() starts and signs in to. Both
 * tests share that server, the client with its session, the course list and a fake device host
 * whose answers are set beforehand. Each test reads its lesson's remaining allowance first and
 * compares later readings with that number, so the starting allowance is not fixed here. The tests
 * use different lessons, which keeps the charges and faults set for one apart from the other.
 */
#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "catalogue/course_record.h"
#include "catalogue/policy_holder.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "interactions/capture_frame.h"
#include "interactions/capture_picture_saver.h"
#include "interactions/cloud_capture_dialog.h"
#include "interactions/lesson_capture.h"
#include "interactions/lesson_interactions.h"
#include "interactions/local_capture_dialog.h"
#include "interactions/text_prompt.h"
#include "media/mpv_engine_factory.h"
#include "playback/player_engine_controller.h"
#include "playback/subtitle_fetcher.h"
#include "screens/controller_capture_player.h"
#include "support/fake_clipboard.h"
#include "support/fake_clock.h"
#include "support/fake_device_host.h"
#include "support/server_process.h"
#include "support/test_pki.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString phone = QStringLiteral("13800000001");

// The real clock, except that a wait between two polls of a cloud job takes a tenth of its
// time: the job renders in real time on the server.
class BriefWaitClock final : public Clock
{
public:
    qint64 nowMs() const override { return Clock::system().nowMs(); }
    qint64 nowUs() const override { return Clock::system().nowUs(); }
    qint64 monotonicMs() const override { return Clock::system().monotonicMs(); }

protected:
    void schedule(std::chrono::milliseconds duration, ClockWait &wait) override
    {
        // Only the wait shrinks; the readings above stay real, so a sleep of 3000 ms passes in
        // about 300 ms as measured by monotonicMs(). The division drops the remainder, and a wait
        // under 10 ms becomes 0.
        Clock::schedule(duration / 10, wait);
    }
};

// Gives a null image when the folder holds no file or more than one. A picture saved twice
// therefore fails the caller's size comparison, just like a missing one.
QImage onlyPictureIn(const QString &folder)
{
    const QStringList files = QDir(folder).entryList(QDir::Files);
    return files.size() == 1 ? QImage(QDir(folder).filePath(files.first())) : QImage();
}

} // namespace

// Capture on the reference backend through the client's own classes: a local picture of
// the real engine's frame, kept once even when the first answer is lost; a bookmark in the
// timeline and the archive; a cloud picture whose failed first job is refunded and whose
// link opens; the allowance goes down by exactly one per picture.
class E2eCaptureTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void localPictureOnTheRealEngine();
    void cloudPictureAfterARefundedFailure();

private:
    qint64 remaining(const char *lessonId);
    void setFault(const char *lessonId, const char *fault);

    // Declared first and so destroyed last: the client below goes while the server object still
    // exists.
    ServerProcess m_server;
    std::unique_ptr<BackendClient> m_backend;
    AccountSummary m_account;
    QList<CourseRecord> m_courses;
    FakeDeviceHost m_host;
    // Takes the address of m_host, which therefore has to be declared before it.
    DeviceChannel m_device{&m_host};
    QTemporaryDir m_folders;
    BriefWaitClock m_clock;
};

void E2eCaptureTest::initTestCase()
{
    // When a check in initTestCase() fails, Qt Test skips the test functions, so neither runs
    // without a server or a session.
    QVERIFY2(m_server.start({"--seed-demo", "--enable-test-actions", "--media-dir",
                             qEnvironmentVariable("VELTRANO_TEST_MEDIA")}),
             qPrintable(m_server.errorString()));
    m_backend = std::make_unique<BackendClient>(clientTransportTo(m_server));
    m_backend->setAppVersion(QStringLiteral("1.1.15"));
    // waitFor() runs the event loop until the task ends, which lets plain test code use the
    // asynchronous client.
    const Json answer = QCoro::waitFor(m_backend->call(
        QStringLiteral("loginAppAccount"),
        Json{{"phone", toStdString(phone)}, {"password", "study2027"}, {"deviceId", "DV00C0FFEE00C0FFEE"},
             {"deviceName", "Veltrano Student App"}, {"platform", "windows"}}));
    QVERIFY2(isTrue(answer, "success"), answer.dump().c_str());
    m_backend->setSessionToken(textOf(answer, "sessionToken"));
    m_backend->setAccountPhone(phone);
    m_account.publish({QStringLiteral("陈思远"), phone, QStringLiteral("138****0001"),
                       QStringLiteral("DV00C0FFEE00C0FFEE")});
    for (const Json &course : answer.value("courses", Json::array())) {
        if (course.is_object())
            m_courses.append(CourseRecord::fromJson(course));
    }
    // Both folders lie in the temporary directory, so saved pictures stay out of the user's own
    // folders and vanish with m_folders.
    m_host.answer(QStringLiteral("getApplicationDataPath"), m_folders.filePath(QStringLiteral("data")));
    m_host.answer(QStringLiteral("getPicturesPath"), m_folders.filePath(QStringLiteral("Pictures")));
    m_host.answer(QStringLiteral("openUrl"), true);
}

qint64 E2eCaptureTest::remaining(const char *lessonId)
{
    const Json quota = QCoro::waitFor(m_backend->call(QStringLiteral("getLessonCaptureQuota"), Json{{"lessonId", lessonId}}));
    // An answer without the field reads as -1. If that happened throughout, the tests would expect
    // -2 after a charge and fail instead of passing by accident.
    return quota.value("remaining", qint64(-1));
}

void E2eCaptureTest::setFault(const char *lessonId, const char *fault)
{
    // Posts through the server helper and not through m_backend, so the client whose behaviour is
    // checked takes no part in arranging the fault.
    QVERIFY(isTrue(m_server.post({{"action", "setCaptureFault"}, {"lessonId", lessonId}, {"fault", fault}}).json,
                   "success"));
}

void E2eCaptureTest::localPictureOnTheRealEngine()
{
    const auto course = std::find_if(m_courses.begin(), m_courses.end(),
                                     [](const CourseRecord &c) { return c.courseId == QLatin1String("C27-COMM"); });
    QVERIFY(course != m_courses.end());
    MessageBar messages;
    FakeClipboard clipboard;
    PolicyHolder policy;
    DialogService dialogs;
    TextPrompt prompt;
    // What is passed in here is declared earlier or is a member, so it outlives the controller.
    PlayerEngineController controller({Clock::system(), *m_backend, m_account, m_device, messages, clipboard, policy,
                                       mpvEngineFactory(TestPki::caFile()),
                                       verifiedSubtitleLoader(TestPki::caFile(), Clock::system()),
                                       [](const QString &, const Json &) -> QCoro::Task<Json> { co_return Json::object(); },
                                       {}});
    controller.open(*course, QStringLiteral("C27-COMM-L01"), 4s);
    // Also stops at an error, so that the next check reports the player's own message at once and
    // not after the full 30 seconds.
    QVERIFY(QTest::qWaitFor([&] { return controller.ready() || controller.hasError(); }, 30000));
    QVERIFY2(controller.ready(), qPrintable(controller.errorText()));
    ControllerCapturePlayer player(controller);
    LessonInteractions interactions({*m_backend, m_account, messages, dialogs, prompt, Clock::system(), player});
    interactions.showLesson(QStringLiteral("C27-COMM-L01"), QStringLiteral("1.1"));
    QTRY_VERIFY_WITH_TIMEOUT(!interactions.loading(), 10000);
    const qint64 before = remaining("C27-COMM-L01");
    CapturePictureSaver saver(m_device, m_clock);
    LessonCapture capture({*m_backend, m_account, m_clock, m_device, messages, player, interactions, saver});

    // The first authorisation is charged, but its answer is lost on the way.
    setFault("C27-COMM-L01", "lose-answer");
    capture.capture();
    QTRY_VERIFY_WITH_TIMEOUT(capture.localDialog(), 10000);
    // The same dialog serves both presses, as the second must repeat the first request and not
    // begin a new capture. The pointer isn't used after close().
    LocalCaptureDialog *dialog = capture.localDialog();
    dialog->pressMain();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->busy(), 20000);
    QCOMPARE(dialog->status(), QStringLiteral("网络连接失败，请检查网络后重试")); // the failure says why
    dialog->pressMain();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->busy(), 20000);
    QVERIFY2(dialog->saved(), qPrintable(dialog->status()));
    dialog->close();
    QTRY_VERIFY(!capture.busy());

    // Two presses but one charge: the server had already counted the first, so the retry must not
    // be counted again.
    QCOMPARE(remaining("C27-COMM-L01"), before - 1);
    const QImage picture = onlyPictureIn(m_folders.filePath(QStringLiteral("Pictures/VELTRANO")));
    QCOMPARE(picture.size(), captureSize(controller.engine()->videoSize()));
    // With four bytes per pixel the rows need no padding, so the bytes are exactly width x height
    // x 4; a 1280 x 720 picture gives 3,686,400.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    QVERIFY(!isBlackFrame(QByteArray(reinterpret_cast<const char *>(rgba.constBits()), rgba.sizeInBytes())));

    // A bookmark instead of a picture: in the timeline and in the archive, nothing charged.
    capture.capture();
    QTRY_VERIFY_WITH_TIMEOUT(capture.localDialog(), 10000);
    capture.localDialog()->keepBookmark();
    QTRY_VERIFY_WITH_TIMEOUT(!capture.busy(), 10000);
    const auto bookmark = std::find_if(interactions.timelineEntries().begin(), interactions.timelineEntries().end(),
                                       [](const TimelineEntry &entry) { return entry.isSnapshot; });
    QVERIFY(bookmark != interactions.timelineEntries().end());
    const Json archive = QCoro::waitFor(m_backend->call(QStringLiteral("listLessonSnapshots"), Json{{"phone", toStdString(phone)}}));
    // value() returns a temporary; binding it to a const reference keeps it alive, so begin() and
    // end() below belong to one array.
    const Json &items = archive.value("snapshots", Json::array());
    QVERIFY(std::any_of(items.begin(), items.end(), [&](const Json &item) {
        return item.value("id", std::string()) == toStdString(bookmark->id);
    }));
    QCOMPARE(remaining("C27-COMM-L01"), before - 1);
    // Lets the controller finish leaving while it and the objects it was given still exist.
    QCoro::waitFor(controller.leavePage());
}

void E2eCaptureTest::cloudPictureAfterARefundedFailure()
{
    const qint64 before = remaining("C27-COMM-L02");
    setFault("C27-COMM-L02", "fail");
    CloudCaptureDialog dialog({*m_backend, m_clock, m_device}, QStringLiteral("C27-COMM-L02"), 3000);
    dialog.open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.loading(), 10000);
    dialog.pressMain();
    // The wait is long because the job runs on the server in real time, even though the client's
    // polls come faster.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.loading(), 60000);
    QVERIFY2(dialog.failed(), qPrintable(dialog.status()));
    QCOMPARE(remaining("C27-COMM-L02"), before); // refunded

    setFault("C27-COMM-L02", "");
    QCOMPARE(dialog.mainButtonText(), QStringLiteral("重新生成（失败次数已返还）"));
    dialog.pressMain();
    // The job renders in real time; refresh while it is still pending.
    QVERIFY(QTest::qWaitFor([&] {
        // The main button changes its action with its text, so the predicate presses it only while
        // it offers a refresh. A press once the picture is there would open the link instead. The
        // loading check keeps a new press from overlapping a running request.
        if (!dialog.loading() && dialog.mainButtonText() == QLatin1String("刷新结果"))
            dialog.pressMain();
        return !dialog.loading() && dialog.hasPicture();
    }, 60000));
    // However many refreshes the loop needed, only the one successful job is charged.
    QCOMPARE(remaining("C27-COMM-L02"), before - 1);

    dialog.pressMain(); // open through a freshly signed address
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.loading(), 10000);
    QCOMPARE(dialog.status(), QStringLiteral("已打开图片，可在系统浏览器中保存；未重复扣次。"));
    // constLast() needs at least one recorded call; the status comparison above ends the test
    // first if the picture was not opened.
    const QString opened = m_host.callsOf(QStringLiteral("openUrl")).constLast().arguments.value("url").toString();
    QVERIFY(opened.startsWith(QLatin1String("https://127.0.0.1:")));
    QCOMPARE(remaining("C27-COMM-L02"), before - 1);
}

// Starts a GUI application object, where the core tests make do with QTEST_GUILESS_MAIN.
QTEST_MAIN(E2eCaptureTest)
#include "tst_e2e_capture.moc"
