/*
 * Drives a PlayerEngineController through starts, failures, seeks, pauses and lesson switches,
 * with a scripted video engine, a scripted backend and a fake clock standing in for the real ones.
 * Each test builds a Page, sets scripts and answers on it before opening the course, then runs the
 * page's clock until the controller reaches the state of interest. Results are read from two
 * sides: the controller's own state and texts, and what the fakes recorded, such as seeks,
 * volumes, authorisation calls and submitted progress. Work that needs time to pass is started
 * without waiting, and the clock is run afterwards.
 */
#include "playback/player_fixture.h"
#include "support/async_test.h"

#include <QtTest>

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using namespace player_fixture;

namespace {

// Sets only the initialisation failure; the rest of the script keeps its defaults, so the failure
// text is the one thing that differs from an ordinary engine.
FakeVideoEngine::Script failingScript(const QString &failure)
{
    FakeVideoEngine::Script script;
    script.initializeFailure = failure;
    return script;
}

} // namespace

// There are no data members: a test, and each row of a data-driven test, builds its own Page, so
// nothing carries over from one run to the next.
class TestPlayerEngineController : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds tests through these private slots. A slot whose name ends in _data is not a
    // test itself: it fills the table for the slot of the same name without the suffix, so the two
    // must be renamed together.
    void startsOnMp4WithHlsBackup();
    void resumePoint_data();
    void resumePoint();
    void hangingStart_data();
    void hangingStart();
    void failedStartSwitchesToBackupWithoutAuthorisation();
    void formatErrorWhilePlayingSwitchesToBackupOnce();
    void rejectedAddressWhilePlayingReauthorisesOnce();
    void refusals_data();
    void refusals();
    void updateLinkGoesToClipboardWhenItCannotOpen();
    void refusedRateFallsBackToNormalSpeed();
    void lessonSwitchDuringAuthorisationDropsTheLateAnswer();
    void unpublishedLessonKeepsTheEngine();
    void courseWithoutLessonsPlaysWithoutAuthorisation();
    void subtitlesShowTheCueUnderThePosition();
    void stalledSubtitlesDoNotHoldTheLessonBack();
    void quickSkipsCoalesceIntoOneSeek();
    void dragEndsInOneSeekAndOneRecord();
    void seekDuringSettleStaysMuted();
    void seekEndsOnceTheEngineHasSettled_data();
    void seekEndsOnceTheEngineHasSettled();
    void lessonSwitchAbandonsSeek();
    void positionUpdatesDoNotMoveTheBarWhileSeeking();
    void closeRecordsAndReleases();
    void seekStepFollowsThePolicy();
    void pausingSendsProgressAtOnce_data();
    void pausingSendsProgressAtOnce();
    void playStateFollowsDecisionsNotLateReports();
    void rateChoicesCheckTheCurrentRate();
};

// Covers the ordinary start: a single authorisation supplies both addresses, the MP4 goes to the
// engine and the HLS address is only kept as the backup.
void TestPlayerEngineController::startsOnMp4WithHlsBackup()
{
    Page page;
    PlayerEngineController &controller = page.open(course());
    QVERIFY(page.runUntilReady());

    QCOMPARE(page.authCalls(), 1);
    const Json envelope = page.script.sentFor(QStringLiteral("authPlayback")).first();
    // Skips the first key and compares the next seven as a list, so a field that is missing, added
    // or moved among them fails the test.
    QCOMPARE(keysOf(envelope).mid(1, 7), QStringList({"phone", "lessonId", "deviceId", "deviceName",
                                                      "platform", "name", "displayName"}));
    QCOMPARE(page.current()->source().toString(), mp4Address.arg(1));
    QCOMPARE(controller.backupUrl(), hlsAddress.arg(1));
    QCOMPARE(controller.playSessionId(), QStringLiteral("ps-1"));
    QCOMPARE(controller.sourceStatusLabel(), QStringLiteral("已鉴权"));
    QVERIFY(page.current()->isPlaying());
    QCOMPARE(page.current()->volume(), 1.0);
    QCOMPARE(controller.phase(), PlayerEngineController::Phase::Playing);
    QCOMPARE(controller.playPauseLabel(), QStringLiteral("暂停"));
    // The instance created before the authorisation was released without opening a source.
    QCOMPARE(page.engines.size(), 2);
    // A null entry means the engine object itself is gone, not merely disposed. The list keeps the
    // entry, which is why the size is still 2.
    QVERIFY(page.engines.first().isNull());
}

void TestPlayerEngineController::resumePoint_data()
{
    QTest::addColumn<qint64>("savedMs");
    QTest::addColumn<QString>("initialLessonId");
    QTest::addColumn<qint64>("initialMs");
    QTest::addColumn<QList<qint64>>("seeks");

    // The lesson lasts 300 s.
    QTest::newRow("15 s before the end starts over") << qint64(285000) << QString() << qint64(0)
                                                    << QList<qint64>{};
    // 300 s less 275 s leaves 25 s, enough to resume, while the 15 s left in the row above is
    // treated as finished. The limit lies somewhere between the two; these rows do not fix its
    // exact value.
    QTest::newRow("25 s before the end resumes") << qint64(275000) << QString() << qint64(0)
                                                 << QList<qint64>{275000};
    // The saved 275 s would be resumed by itself, as the row above shows, but the 12 s asked for
    // on opening L1 replaces it. The single expected seek also rules out going to the saved
    // position first.
    QTest::newRow("a requested position wins") << qint64(275000) << QStringLiteral("L1")
                                               << qint64(12000) << QList<qint64>{12000};
}

void TestPlayerEngineController::resumePoint()
{
    QFETCH(qint64, savedMs);
    QFETCH(QString, initialLessonId);
    QFETCH(qint64, initialMs);
    QFETCH(QList<qint64>, seeks);

    Page page;
    CourseRecord record = course();
    // The saved position belongs in the record before the page is opened, because the start is
    // what decides whether to resume.
    record.lessons[0].savedPosition = milliseconds(savedMs);
    record.lessons[0].savedDuration = 300s;
    page.open(record, initialLessonId, milliseconds(initialMs));
    QVERIFY(page.runUntilReady());
    // The whole list is compared, so a second corrective seek would fail too. Where the lesson
    // starts over, the list is empty: there is not even a seek to 0.
    QCOMPARE(page.current()->seeks(), seeks);
    // Muted while positioned: the only audible volume comes after the resume point.
    QCOMPARE(page.current()->volumes().last(), 1.0);
    QCOMPARE(page.current()->volumes().count(1.0), 1);
}

// An engine that never finishes initialising has two ways out: the backup source if the answer
// carried one, otherwise one more authorised attempt and then a time-out message.
void TestPlayerEngineController::hangingStart_data()
{
    QTest::addColumn<bool>("withBackup");
    QTest::newRow("no backup: timeout after the one retry") << false;
    QTest::newRow("backup takes over") << true;
}

void TestPlayerEngineController::hangingStart()
{
    QFETCH(bool, withBackup);
    Page page;
    FakeVideoEngine::Script hanging;
    hanging.initializeHangs = true;
    // Captures by value, since the answer is built later, each time the controller asks for an
    // authorisation.
    page.script.respond(QStringLiteral("authPlayback"), [=](const Json &) {
        return authAnswer(1, withBackup);
    });
    PlayerEngineController &controller = page.openOn(hanging);

    if (withBackup) {
        QVERIFY(page.runUntilReady());
        QCOMPARE(controller.sourceStatusLabel(), QStringLiteral("安全备源"));
        QCOMPARE(page.current()->source().toString(), hlsAddress.arg(1));
        // The backup address came with the first answer, so changing to it costs no further
        // authorisation.
        QCOMPARE(page.authCalls(), 1);
    } else {
        QVERIFY(!page.runUntilReady());
        QCOMPARE(controller.errorText(),
                 QStringLiteral("视频连接超时，请切换网络后重试（PLAYBACK_TIMEOUT）"));
        // The first attempt and its one retry each ask for an authorisation, which makes two. A
        // third call would mean the retry is not limited.
        QCOMPARE(page.authCalls(), 2);
    }
    // Every hanging instance was released.
    for (const auto &engine : page.engines) {
        if (engine && engine != page.current())
            QVERIFY(engine->disposed());
    }
}

// Unlike a hang, the engine reports this failure itself, so no time-out is involved. The outcome
// is the same: the backup from the first answer is used, with one authorisation in total.
void TestPlayerEngineController::failedStartSwitchesToBackupWithoutAuthorisation()
{
    Page page;
    PlayerEngineController &controller = page.openOn(failingScript(QStringLiteral("loading failed")));
    QVERIFY(page.runUntilReady());
    QVERIFY(controller.onBackupSource());
    QCOMPARE(controller.sourceStatusLabel(), QStringLiteral("安全备源"));
    QCOMPARE(page.authCalls(), 1);
}

// A format error is answered by changing source, not by asking for a new address. That is allowed
// once: the same error on the backup is shown to the student.
void TestPlayerEngineController::formatErrorWhilePlayingSwitchesToBackupOnce()
{
    Page page;
    PlayerEngineController &controller = page.open(course());
    QVERIFY(page.runUntilReady());
    // Plays for 30 s so the position to continue from is clearly not 0; the seek on the new engine
    // is then expected within 1 s of 30000 ms.
    page.clock.runFor(30s);

    page.current()->raiseError(QStringLiteral("Decoder init failed"));
    QVERIFY(page.runUntilPlaying());
    QVERIFY(controller.onBackupSource());
    QCOMPARE(page.current()->source().toString(), hlsAddress.arg(1));
    QCOMPARE(page.current()->seeks().size(), 1); // continues where the failure happened
    QVERIFY(qAbs(page.current()->seeks().first() - 30000) < 1000);

    // Counted before the second error. An unchanged count afterwards shows that no further engine
    // was created to try again.
    const int engines = page.engines.size();
    page.current()->raiseError(QStringLiteral("Decoder init failed"));
    page.clock.runFor(5s);
    QCOMPARE(controller.errorText(),
             QStringLiteral("播放器报告格式或解码异常，请重试；持续失败请联系班主任（PLAYBACK_FORMAT）"));
    QCOMPARE(page.engines.size(), engines);
    QCOMPARE(page.authCalls(), 1);
}

// A 403 means the address is no longer accepted, so the remedy is a fresh authorisation, which
// takes the calls from one to two. A second rejection ends in an error text instead of a third
// call.
void TestPlayerEngineController::rejectedAddressWhilePlayingReauthorisesOnce()
{
    Page page;
    PlayerEngineController &controller = page.open(course());
    QVERIFY(page.runUntilReady());
    page.clock.runFor(40s);

    page.current()->raiseError(QStringLiteral("http: HTTP error 403 Forbidden"));
    QVERIFY(page.runUntilPlaying());
    QCOMPARE(page.authCalls(), 2);
    // value(0) gives 0 for an empty list, so if the new engine never seeked, the difference is
    // 40000 and the check fails cleanly where first() would assert.
    QVERIFY(qAbs(page.current()->seeks().value(0) - 40000) < 1000);

    page.current()->raiseError(QStringLiteral("http: HTTP error 403 Forbidden"));
    page.clock.runFor(5s);
    QCOMPARE(controller.errorText(),
             QStringLiteral("播放地址失效或被拒绝，请点重试刷新授权（PLAYBACK_URL_REJECTED）"));
    QCOMPARE(page.authCalls(), 2);
}

// Each row pairs a backend answer with the message and download link it must lead to. An expected
// text ending in the separator is only a prefix, because the request identifier is not known until
// the call has been made.
void TestPlayerEngineController::refusals_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QString>("downloadUrl");

    // A refusal names the request identifier of its call last.
    QTest::newRow("refused without details")
        << QByteArray(R"({"success":false})") << QStringLiteral("播放授权未通过\n诊断：AUTHORIZATION_FAILED · ")
        << QString();
    // The message is the backend's own, but the identifier after it is that of the request sent,
    // not the r9 in the answer. The link loses the blanks around it.
    QTest::newRow("update required")
        << QByteArray(R"({"success":false,"code":"APP_UPDATE_REQUIRED","msg":"请升级","requestId":"r9",)"
                      R"("downloadUrl":" https://dl.test/app "})")
        << QStringLiteral("请升级\n诊断：APP_UPDATE_REQUIRED · ") << QStringLiteral("https://dl.test/app");
    // The answer claims success and has an address, yet it must be refused: drmOnly counts as true
    // although it is text, in capitals and padded with blanks.
    QTest::newRow("encrypted only as text")
        << QByteArray(R"({"success":true,"drmOnly":" TRUE ","source":{"mp4Url":"https://m.test/a.mp4"}})")
        << QStringLiteral("当前设备或课节加密授权不支持播放，请联系班主任（PLAYBACK_DRM_UNAVAILABLE）")
        << QString();
    // Success alone is not enough; with no address in the source, the lesson counts as
    // unpublished.
    QTest::newRow("nothing published")
        << QByteArray(R"({"success":true,"source":{}})") << QStringLiteral("播放资源未发布，请联系班主任。")
        << QString();
    // The exchange failed: no answer of the backend's own to show.
    QTest::newRow("network time-out")
        << QByteArray(R"({"success":false,"code":"NETWORK_TIMEOUT","msg":"连接超时，请检查网络后重试","retryable":true})")
        << QStringLiteral("播放授权服务暂时不可用") << QString();
    // The code, the status and the msg are all left out of what the student sees, as in the
    // time-out row; both give the same general text.
    QTest::newRow("service unavailable without a body")
        << QByteArray(R"({"success":false,"code":"SERVICE_UNAVAILABLE","httpStatus":503,"retryable":true,)"
                      R"("msg":"服务暂时不可用，请稍后重试"})")
        << QStringLiteral("播放授权服务暂时不可用") << QString();
}

void TestPlayerEngineController::refusals()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, errorText);
    QFETCH(QString, downloadUrl);

    Page page;
    const Json parsed = *parseJson(answer);
    page.script.respond(QStringLiteral("authPlayback"), [=](const Json &) { return parsed; });
    PlayerEngineController &controller = page.open(course());
    QVERIFY(!page.runUntilReady());
    // Takes the identifier from the last call, so if there were several attempts the controller
    // has to show the latest one.
    const QString requestId = textOf(page.script.sentFor(QStringLiteral("authPlayback")).last(), "requestId");
    QCOMPARE(controller.lastAuthRequestId(), requestId);
    // The separator at the end of the expected text decides whether the identifier is appended;
    // the other rows must match exactly, with nothing added.
    QCOMPARE(controller.errorText(), errorText.endsWith(QStringLiteral(" · ")) ? errorText + requestId : errorText);
    QCOMPARE(controller.updateDownloadUrl(), downloadUrl);
    QVERIFY(!controller.authorizing());
    QCOMPARE(controller.phase(), PlayerEngineController::Phase::Failed);
    QCOMPARE(controller.sourceStatusLabel(), QStringLiteral("源异常"));
    // Engines may be created ahead of the answer, but a refusal must leave them all uninitialised.
    for (const auto &engine : page.engines)
        QCOMPARE(engine->initializeCalls(), 0);
}

void TestPlayerEngineController::updateLinkGoesToClipboardWhenItCannotOpen()
{
    Page page;
    page.script.respond(QStringLiteral("authPlayback"), [](const Json &) {
        return Json{{"success", false}, {"code", "APP_UPDATE_REQUIRED"}, {"downloadUrl", "https://dl.test/app"}};
    });
    // Makes the host report that the link could not be opened, which is what leads to the
    // clipboard and the message.
    page.host.answer(QStringLiteral("openUrl"), false);
    PlayerEngineController &controller = page.open(course());
    // Gives the refusal time to arrive, because the link to open comes from that answer.
    page.clock.runFor(2s);
    awaitTask(controller.openUpdateDownload());
    QCOMPARE(page.clipboard.text, QStringLiteral("https://dl.test/app"));
    QCOMPARE(page.messages.text(), QStringLiteral("已复制下载链接，请在浏览器打开"));
}

// The chosen rate is carried over to the next lesson. If the new engine refuses it, the lesson
// must still play, at 1.0x and with a message, and the label has to match what the engine really
// does.
void TestPlayerEngineController::refusedRateFallsBackToNormalSpeed()
{
    Page page;
    FakeVideoEngine::Script refusing;
    refusing.refusedRates = {3.0};
    // The script is registered for L2 only, so 3.0x is accepted on L1 and refused after the
    // switch.
    page.scripts.insert(QStringLiteral("L2/"), refusing);
    PlayerEngineController &controller = page.open(course());
    QVERIFY(page.runUntilReady());
    QCOMPARE(awaitTask(controller.setRate(3.0)), QStringLiteral("3.0x"));

    QCoro::connect(controller.selectLesson(1), &controller, [] {});
    // Both conditions are needed: the controller is already ready on the first lesson, so waiting
    // for ready() alone could end before the switch has happened.
    QVERIFY(page.clock.runUntil([&] { return controller.lessonIndex() == 1 && controller.ready(); }));
    QCOMPARE(controller.rate()->label(), QStringLiteral("1.0x"));
    QCOMPARE(page.current()->playbackSpeed(), 1.0);
    QCOMPARE(page.messages.text(), QStringLiteral("当前视频不支持所选倍速，已恢复正常速度"));
    QVERIFY(page.current()->isPlaying());
}

// An answer that belongs to a lesson already left must not put its address on the engine or
// replace the identifier of the newer request.
void TestPlayerEngineController::lessonSwitchDuringAuthorisationDropsTheLateAnswer()
{
    Page page;
    // With 5 s per answer and a switch after 1 s, the answer for L1 is due at about 5 s and the
    // one for L2 at about 6 s. The outdated answer therefore comes in while the right one is still
    // awaited.
    page.transport->delay = 5s;
    PlayerEngineController &controller = page.open(course());
    page.clock.runFor(1s);
    QVERIFY(controller.authorizing());
    QCOMPARE(controller.phase(), PlayerEngineController::Phase::Loading);

    QCoro::connect(controller.selectLesson(1), &controller, [] {});
    QVERIFY(page.runUntilReady());
    QCOMPARE(controller.lessonIndex(), 1);
    // Runs well past both answers, so that anything arriving late would have shown its effect
    // before the checks.
    page.clock.runFor(10s);
    const QList<Json> calls = page.script.sentFor(QStringLiteral("authPlayback"));
    QCOMPARE(calls.size(), 2);
    QCOMPARE(textOf(calls.last(), "lessonId"), QStringLiteral("L2"));
    QCOMPARE(controller.lastAuthRequestId(), textOf(calls.last(), "requestId"));
    QCOMPARE(page.current()->source().toString(), mp4Address.arg(2));
}

// The choice is turned down before anything is torn down: the engine is still the same object and
// the lesson index has not moved, so the student can go on with the first lesson.
void TestPlayerEngineController::unpublishedLessonKeepsTheEngine()
{
    Page page;
    PlayerEngineController &controller = page.open(course());
    QVERIFY(page.runUntilReady());
    VideoEngine *before = controller.engine();
    awaitTask(controller.selectLesson(2));
    QCOMPARE(controller.errorText(), QStringLiteral("课节暂未发布，请选择已发布课节。"));
    QCOMPARE(controller.engine(), before);
    QCOMPARE(controller.lessonIndex(), 0);
}

void TestPlayerEngineController::courseWithoutLessonsPlaysWithoutAuthorisation()
{
    Page page;
    // With no lessons in the record, the controller makes up one of its own: the title is the part
    // of the text after the colon, and the address is the record's play URL, opened without an
    // authorisation.
    CourseRecord record = course(0);
    record.currentLessonText = QStringLiteral("当前课节：导学");
    record.firstLessonPlayUrl = QStringLiteral("https://media.test/intro.mp4");
    PlayerEngineController &controller = page.open(record);
    QVERIFY(page.runUntilReady());
    QCOMPARE(page.authCalls(), 0);
    QCOMPARE(controller.lessons().size(), 1);
    QCOMPARE(controller.lessons().first().title, QStringLiteral("导学"));
    QCOMPARE(page.current()->source().toString(), QStringLiteral("https://media.test/intro.mp4"));
}

void TestPlayerEngineController::subtitlesShowTheCueUnderThePosition()
{
    Page page;
    // The cues leave a gap from 4 s to 5 s. At about 6 s the second one, from 5 s to 9 s, is the
    // one under the position.
    page.cues = {{1s, 4s, QStringLiteral("第一句")}, {5s, 9s, QStringLiteral("第二句")}};
    page.script.respond(QStringLiteral("authPlayback"), [](const Json &) {
        Json answer = authAnswer(1);
        answer["source"]["subtitleUrl"] = "https://media.test/L1/sub.vtt?sig=1";
        return answer;
    });
    PlayerEngineController &controller = page.open(course());
    QVERIFY(page.runUntilReady());
    // The query has to survive, since the address is fetched exactly as the answer gave it.
    QCOMPARE(page.fetchedSubtitles, QStringList{"https://media.test/L1/sub.vtt?sig=1"});
    QCOMPARE(controller.subtitles()->status(), QStringLiteral("字幕 2 条"));
    page.clock.runFor(6s);
    QCOMPARE(controller.subtitles()->cueText(), QStringLiteral("第二句"));
    controller.subtitles()->setOn(false);
    QCOMPARE(controller.subtitles()->cueText(), QString());
    controller.subtitles()->toggle();
    // The clock has not moved since the subtitles were turned off, so the cue must come back from
    // the current position at once and not wait for the next position report.
    QCOMPARE(controller.subtitles()->cueText(), QStringLiteral("第二句"));
}

// The start waits for subtitles, so a subtitle host that never answers would keep the lesson
// from starting: after the fetch limit it starts without them and the status says why.
void TestPlayerEngineController::stalledSubtitlesDoNotHoldTheLessonBack()
{
    Page page;
    page.subtitleGet = [&page](QUrl) -> QCoro::Task<QString> {
        // Sleeps on the fake clock, far beyond the fetch limit, so it is the limit and not the
        // fetch that ends the wait.
        co_await page.clock.sleep(24h, nullptr);
        co_return QString();
    };
    page.script.respond(QStringLiteral("authPlayback"), [](const Json &) {
        Json answer = authAnswer(1);
        answer["source"]["subtitleUrl"] = "https://media.test/L1/sub.vtt";
        return answer;
    });
    PlayerEngineController &controller = page.open(course());
    const qint64 openedAt = page.clock.nowMs();

    QVERIFY(page.runUntilReady());
    QCOMPARE(controller.subtitles()->status(), subtitleTimedOutText);
    QCOMPARE(controller.subtitles()->cueText(), QString());
    // Shows that the full limit was granted before giving up. The count is compared with
    // milliseconds, so the limit has to stay a duration in milliseconds.
    QVERIFY(page.clock.nowMs() - openedAt >= subtitleFetchLimit.count());
}

void TestPlayerEngineController::quickSkipsCoalesceIntoOneSeek()
{
    Page page;
    PlayerEngineController &controller = page.open(course());
    QVERIFY(page.runUntilReady());
    page.clock.runFor(10s);
    const qint64 before = page.current()->position().count();

    // The three skips start without the clock moving, so they fall into the same debounce. They
    // must add up: 3 x 15 s gives before + 45000, whereas counting each from the engine's position
    // would end at before + 15000.
    for (int i = 0; i < 3; ++i)
        QCoro::connect(controller.seek()->seekBySeconds(15), &controller, [] {});
    QVERIFY(page.clock.runUntil([&] { return !controller.seek()->seeking(); }));
    QCOMPARE(page.current()->seeks().size(), 1);
    QCOMPARE(page.current()->seeks().first(), before + 45000);
    QVERIFY(page.current()->isPlaying());
    QCOMPARE(page.current()->volume(), 1.0);
}

void TestPlayerEngineController::dragEndsInOneSeekAndOneRecord()
{
    Page page;
    PlayerEngineController &controller = page.open(course());
    QVERIFY(page.runUntilReady());
    // Paused first so that playback does not add records of its own during the drag, and so that
    // the last check can show that a seek does not start a paused lesson.
    awaitTask(controller.togglePlay()); // paused
    QCOMPARE(controller.phase(), PlayerEngineController::Phase::Paused);
    QCOMPARE(controller.playPauseLabel(), QStringLiteral("播放"));
    // Lets the record made by the pause itself go out before the records are counted.
    page.clock.runFor(1s);
    const int recordsBefore = page.submitted.size();

    controller.seek()->beginDrag();
    controller.seek()->updateDrag(0.3);
    controller.seek()->updateDrag(0.5);
    QCOMPARE(controller.progressFraction(), 0.5);
    controller.seek()->endDrag(0.5);
    QVERIFY(page.clock.runUntil([&] { return !controller.seek()->seeking(); }));

    // Half of the 300 s lesson is 150000 ms. The stop at 0.3 must leave no seek at 90000, since
    // only the end of the drag reaches the engine.
    QCOMPARE(page.current()->seeks(), QList<qint64>{150000});
    QCOMPARE(page.submitted.size(), recordsBefore + 1);
    QCOMPARE(page.submitted.last()["positionMs"].get<qint64>(), 150000);
    QVERIFY(!page.current()->isPlaying());
}

// A second seek that arrives while the first is settling takes over. The end of the first must not
// bring the sound back in between, or a burst of audio from 60 s would be heard.
void TestPlayerEngineController::seekDuringSettleStaysMuted()
{
    Page page;
    FakeVideoEngine::Script slowSettle;
    slowSettle.seekSettle = 400ms;
    PlayerEngineController &controller = page.openOn(slowSettle);
    QVERIFY(page.runUntilReady());
    // Remembers how many volumes the start has set, so that only those set by the two seeks are
    // looked at below.
    const int volumesBefore = page.current()->volumes().size();

    QCoro::connect(controller.seek()->seekTo(60s), &controller, [] {});
    page.clock.runFor(200ms); // debounced, seeked, now settling
    QCOMPARE(page.current()->seeks().size(), 1);
    QCoro::connect(controller.seek()->seekTo(120s), &controller, [] {});
    QVERIFY(page.clock.runUntil([&] { return !controller.seek()->seeking(); }));

    QCOMPARE(page.current()->seeks(), (QList<qint64>{60000, 120000}));
    const QList<double> volumes = page.current()->volumes().mid(volumesBefore);
    QCOMPARE(volumes.count(1.0), 1);
    QCOMPARE(volumes.last(), 1.0);
    QVERIFY(page.current()->isPlaying());
}

void TestPlayerEngineController::seekEndsOnceTheEngineHasSettled_data()
{
    QTest::addColumn<qint64>("targetMs");
    QTest::newRow("far") << qint64(150000);
    // Playback has barely begun, so this is a jump of about 3 s, small enough to be mistaken for
    // playback moving on; the far row cannot be mistaken that way.
    QTest::newRow("within the moving window") << qint64(3000);
}

// The engine's first report after a seek already has the new position; the jump there is
// not playback moving on, and the seek ends only once the engine plays again.
void TestPlayerEngineController::seekEndsOnceTheEngineHasSettled()
{
    QFETCH(qint64, targetMs);
    Page page;
    FakeVideoEngine::Script seeksLikeMpv;
    seeksLikeMpv.seekReportLag = 10ms;
    PlayerEngineController &controller = page.openOn(seeksLikeMpv);
    QVERIFY(page.runUntilReady());

    QCoro::connect(controller.seek()->seekTo(std::chrono::milliseconds(targetMs), false, false),
                   &controller, [] {});
    QVERIFY(page.clock.runUntil([&] { return !controller.seek()->seeking(); }));

    // The clock stopped as soon as seeking() turned false, so these checks describe the very
    // moment the seek ends, not some later state.
    QVERIFY(!page.current()->isBuffering());
    QCOMPARE(page.current()->volume(), 1.0);
    QVERIFY(page.current()->isPlaying());
}

// A seek still waiting in its debounce belongs to the old lesson. It must reach neither the old
// engine nor the new one, where 60 s would be a position in the wrong lesson.
void TestPlayerEngineController::lessonSwitchAbandonsSeek()
{
    Page page;
    PlayerEngineController &controller = page.open(course());
    QVERIFY(page.runUntilReady());
    // A guarded pointer, because the switch may destroy this engine before the last check looks at
    // it.
    QPointer<FakeVideoEngine> first = page.current();

    QCoro::connect(controller.seek()->seekTo(60s), &controller, [] {});
    page.clock.runFor(20ms); // still debouncing
    QCoro::connect(controller.selectLesson(1), &controller, [] {});
    QVERIFY(page.clock.runUntil([&] { return controller.lessonIndex() == 1 && controller.ready(); }));
    QVERIFY(!controller.seek()->seeking());
    QVERIFY(page.current()->seeks().isEmpty());
    QVERIFY(!first || first->seeks().isEmpty());
}

void TestPlayerEngineController::positionUpdatesDoNotMoveTheBarWhileSeeking()
{
    Page page;
    PlayerEngineController &controller = page.open(course());
    QVERIFY(page.runUntilReady());
    controller.seek()->beginDrag();
    controller.seek()->updateDrag(0.9);
    // After 2 s of a 300 s lesson the engine's own position is below 0.01 of the bar, so a report
    // that got through would pull it far away from 0.9.
    page.clock.runFor(2s); // the engine keeps reporting its position
    QCOMPARE(controller.progressFraction(), 0.9);
}

// Closing has three effects to keep: exactly one last progress record, a released engine, and a
// screen that may switch off again.
void TestPlayerEngineController::closeRecordsAndReleases()
{
    Page page;
    PlayerEngineController &controller = page.open(course());
    QVERIFY(page.runUntilReady());
    page.clock.runFor(20s);
    QPointer<FakeVideoEngine> engine = page.current();
    const int recordsBefore = page.submitted.size();

    controller.close();
    page.clock.runFor(1s);
    QCOMPARE(page.submitted.size(), recordsBefore + 1);
    QVERIFY(!engine || engine->disposed());
    const auto keepOn = page.host.callsOf(QStringLiteral("setKeepScreenOn"));
    QCOMPARE(keepOn.last().arguments.value(QStringLiteral("enabled")).toBool(), false);
}

void TestPlayerEngineController::seekStepFollowsThePolicy()
{
    Page page;
    PlayerEngineController &controller = page.open(course());
    QVERIFY(page.runUntilReady());
    SeekControl &seek = *controller.seek();
    QCOMPARE(seek.backwardLabel(), QStringLiteral("-15s"));
    QCOMPARE(seek.forwardName(), QStringLiteral("前进15秒"));

    QSignalSpy stepChanged(&seek, &SeekControl::stepChanged);
    // The policy is replaced while the lesson is open, so labels and names must follow by signal,
    // without reopening the page.
    page.policy.replace(page.policy.policy().withSeekStepSeconds(10));
    QCOMPARE(stepChanged.size(), 1);
    QCOMPARE(seek.backwardLabel(), QStringLiteral("-10s"));
    QCOMPARE(seek.forwardLabel(), QStringLiteral("+10s"));
    QCOMPARE(seek.backwardName(), QStringLiteral("后退10秒"));
    QCOMPARE(seek.forwardName(), QStringLiteral("前进10秒"));

    // Moves away from the start, so that a 10 s step in either direction stays inside the lesson
    // and no limit at its ends affects the sum.
    page.clock.runFor(30s);
    const qint64 before = page.current()->position().count();
    seek.stepForward();
    seek.stepForward();
    seek.stepBackward();
    QVERIFY(page.clock.runUntil([&] { return !seek.seeking(); }));
    // Two steps forward and one back come to 10 + 10 - 10 = 10 s, sent as one seek with the new
    // step size.
    QCOMPARE(page.current()->seeks(), QList<qint64>{before + 10000});
}

void TestPlayerEngineController::pausingSendsProgressAtOnce_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("the student pauses") << QStringLiteral("pause");
    QTest::newRow("another lesson") << QStringLiteral("lesson switch");
    QTest::newRow("the screen guard") << QStringLiteral("screen guard");
    QTest::newRow("the window is hidden") << QStringLiteral("hidden");
}

// The engine shows a pause only some time after the command, as mpv does; the event made at
// the pause must not read the engine's earlier "playing" and wait for the upload gate.
void TestPlayerEngineController::pausingSendsProgressAtOnce()
{
    QFETCH(QString, cause);
    Page page;
    PlayerEngineController &controller = page.openReportingLate();
    QVERIFY(page.runUntilReady());
    page.clock.runFor(20s);
    QVERIFY(!page.submitted.isEmpty());
    QCOMPARE(page.submitted.last()["flushNow"].get<bool>(), false); // while playing: the gate decides
    // Also the index of the first record submitted after the cause, which is the one examined
    // below.
    const qsizetype before = page.submitted.size();

    // Each branch stops L1 by a different route through the controller; all of them must end in a
    // record that asks to be sent at once.
    if (cause == QLatin1String("pause"))
        controller.requestTogglePlay();
    else if (cause == QLatin1String("lesson switch"))
        QCoro::connect(controller.selectLesson(1), &controller, [] {});
    else if (cause == QLatin1String("screen guard"))
        page.guard.onSecurityRisk(QVariantMap{{QStringLiteral("type"), QStringLiteral("screen_record")}});
    else
        controller.onApplicationStateChanged(Qt::ApplicationHidden);
    // Kept short on purpose: an engine opened this way still reports playing 250 ms after a pause,
    // so the record is made while its report is out of date.
    page.clock.runFor(100ms);

    QVERIFY(page.submitted.size() > before);
    const Json &record = page.submitted.at(before);
    // For the lesson switch this matters most: the record has to name the lesson being left, not
    // the one being opened.
    QCOMPARE(textOf(record, "lessonId"), QStringLiteral("L1"));
    QCOMPARE(record["flushNow"].get<bool>(), true);
}

// The controller shows what was last decided, not what a slow engine still reports. Otherwise the
// button would jump back to the old state until the engine caught up.
void TestPlayerEngineController::playStateFollowsDecisionsNotLateReports()
{
    Page page;
    PlayerEngineController &controller = page.openReportingLate();
    QVERIFY(page.runUntilReady());
    page.clock.runFor(2s);
    // Created only after the start, so the single signal expected below is the one from the pause.
    QSignalSpy status(&controller, &PlayerEngineController::statusChanged);

    controller.requestTogglePlay();
    QCOMPARE(controller.playPauseLabel(), QStringLiteral("播放"));
    page.clock.runFor(250ms); // the engine still reports playing meanwhile
    QVERIFY(page.current()->isPlaying());
    QVERIFY(!controller.playing());
    page.clock.runFor(1s);
    QVERIFY(!page.current()->isPlaying());
    QVERIFY(!controller.playing());
    QCOMPARE(status.size(), 1); // no flicker back to "playing"

    controller.requestTogglePlay();
    QVERIFY(controller.playing());
    page.clock.runFor(1s);
    QVERIFY(page.current()->isPlaying());

    // Once the engine has taken a decision, a stop of its own is shown.
    page.current()->pause();
    // Time for the late report to arrive. No decision is pending any more, so this time the
    // engine's report is what sets the phase.
    page.clock.runFor(1s);
    QCOMPARE(controller.phase(), PlayerEngineController::Phase::Paused);
}

void TestPlayerEngineController::rateChoicesCheckTheCurrentRate()
{
    Page page;
    PlayerEngineController &controller = page.open(course());
    QVERIFY(page.runUntilReady());
    RateChoices &choices = *controller.rate()->choices();
    // Reads one role over all rows, so the comparisons below also fix the number and the order of
    // the choices.
    auto column = [&](int role) {
        QVariantList values;
        for (int row = 0; row < choices.rowCount(); ++row)
            values.append(choices.data(choices.index(row), role));
        return values;
    };
    QCOMPARE(column(RateChoices::LabelRole),
             (QVariantList{"0.5x", "0.75x", "1.0x", "1.25x", "1.5x", "2.0x", "2.5x", "3.0x"}));
    QCOMPARE(column(RateChoices::CheckedRole),
             (QVariantList{false, false, true, false, false, false, false, false}));

    QSignalSpy checks(&choices, &RateChoices::dataChanged);
    QCoro::connect(controller.setRate(0.75), &controller, [](const QString &) {});
    // Waits for the label instead of the task, since the change of rate needs the clock to run.
    QVERIFY(page.clock.runUntil([&] { return controller.rate()->label() == QStringLiteral("0.75x"); }));
    QCOMPARE(page.current()->playbackSpeed(), 0.75);
    // The check mark moves from the third row to the second. Comparing the whole column shows that
    // the old mark is cleared as well as the new one set.
    QCOMPARE(column(RateChoices::CheckedRole),
             (QVariantList{false, true, false, false, false, false, false, false}));
    // A view redraws on dataChanged; without it the values would be right but the old mark would
    // stay on screen.
    QVERIFY(!checks.isEmpty());
}

// Runs without a GUI application. The .moc include after it is needed because a class with
// Q_OBJECT is defined in a .cpp file, so its generated code has to be compiled in here.
QTEST_GUILESS_MAIN(TestPlayerEngineController)
#include "tst_player_engine_controller.moc"
