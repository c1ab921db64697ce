/*
 * Runs one real server process for the whole class and talks to it by signed-in JSON calls, media
 * fetches and direct reads of its database. The test functions share that server, so charges add
 * up across them in declaration order, and the expected numbers rely on which account has used
 * which lesson before. Cloud tests set a fault on a lesson, create a job, poll it with settled and
 * then compare the quota answer with the charged rows. A fault belongs to a lesson and not to an
 * account, so a test that sets a lasting one has to clear it for those that follow.
 */
#include "media_client.h"
#include "support/async_test.h"
#include "support/server_process.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QtTest>

// The capture allowance as the client meets it over HTTPS: quotas by lesson, exactly one
// charge per request id however often and however simultaneously it comes, also when the
// first answer is lost, and cloud jobs that render a real watermarked picture behind a
// short-lived link, fail with a refund, or stay pending as the test switches say. The demo
// lessons' short clips come from the make-test-media fixture (VELTRANO_TEST_MEDIA).
class TstServerCaptures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void quotaByLesson_data();
    void quotaByLesson();
    void repeatsOfOneRequestChargeOnce();
    void lostAnswerChargesOnceAfterTheRetry();
    void exhaustedAllowance();
    void cloudJobRendersAWatermarkedPicture();
    void failedJobIsRefunded();
    void heldAndUncertainJobs();
    void onlyTheOwnerSeesAJob();
    void startedRenderIsSpent();
    void accountsTakeTurnsAtTheRenderer();
    void pendingJobRendersAfterARestart();

private:
    // Signs the account in on first use, then posts the action with its token.
    Json call(const char *phone, const char *action, Json data = Json::object());
    QString token(const char *phone);
    Json quota(const char *phone, const char *lessonId);
    // The request id marks a repeat: the same id with the same lesson and form is answered again
    // without a new charge.
    Json capture(const char *phone, const char *lessonId, const QString &requestId, bool local,
                 qint64 positionMs = 5000);
    // Polls the job until it is no longer pending (the render's own time, not a rule's).
    Json settled(const char *phone, const QString &jobId);
    void setFault(const char *lessonId, const char *fault);
    // Captures of the account on the lesson that hold a unit, as the database has them.
    int chargedUnits(const char *phone, const char *lessonId);
    MediaReply fetch(const QString &url) const;

    // All accounts sign in from this one device id.
    static constexpr const char *testDevice = "DV00C0FFEE00C0FFEE";
    ServerProcess m_server;
    // Session tokens by phone. They are kept over the restart in the last test, so the sessions
    // have to outlive the server process.
    QHash<QString, QString> m_tokens;
};

namespace {

// Must agree with the accounts that --seed-demo creates. A phone that is not listed here would
// sign in with an empty password.
const QHash<QString, QString> demoPasswords = {
    {QStringLiteral("13800000001"), QStringLiteral("study2027")},
    {QStringLiteral("13800000002"), QStringLiteral("control2027")},
    {QStringLiteral("13800000004"), QStringLiteral("welcome2027")},
    {QStringLiteral("13800000005"), QStringLiteral("ranking2027")},
};

// Works on its own copy of the data; an action or sessionToken already in it is overwritten.
Json envelopeFor(const QString &token, const char *action, Json data)
{
    data["action"] = action;
    data["sessionToken"] = toStdString(token);
    return data;
}

// Sends every envelope at once, each on its own connection, and gives the answers in order.
QCoro::Task<QList<Json>> allAtOnce(BackendTransport &transport, QList<Json> envelopes)
{
    // A QCoro task starts running when it is created, so this loop gets all requests under way
    // before the first is awaited. Awaiting inside the loop would send them one after another and
    // test no simultaneity. The transport is held by reference and must outlive the task.
    std::vector<QCoro::Task<Json>> inFlight;
    for (Json &envelope : envelopes)
        inFlight.push_back(transport.exchange(std::move(envelope)));
    QList<Json> answers;
    for (QCoro::Task<Json> &answer : inFlight)
        answers.append(co_await std::move(answer));
    co_return answers;
}

// The share of pixels in a rectangle whose colour differs clearly between two pictures.
double changedShare(const QImage &left, const QImage &right, const QRect &area)
{
    // A pixel counts when its red, green and blue differences add up to more than 60: 20 in each
    // channel is exactly 60 and does not count, 21 in each does. This leaves room for small
    // decoding differences. The area must not be empty and must lie inside both pictures.
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor a = left.pixelColor(x, y);
            const QColor b = right.pixelColor(x, y);
            if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 60)
                ++changed;
        }
    }
    return double(changed) / double(area.width() * area.height());
}

} // namespace

void TstServerCaptures::initTestCase()
{
    // --enable-test-actions is what setFault relies on, and --seed-demo provides the accounts and
    // the allowances that are already used up.
    QVERIFY2(m_server.start({"--seed-demo", "--enable-test-actions", "--media-dir",
                             qEnvironmentVariable("VELTRANO_TEST_MEDIA")}),
             qPrintable(m_server.errorString()));
}

QString TstServerCaptures::token(const char *phone)
{
    const QString account = QString::fromLatin1(phone);
    // One sign-in per phone; later calls reuse the token.
    if (!m_tokens.contains(account)) {
        const Json signedIn = m_server.post({{"action", "loginAppAccount"},
                                             {"phone", phone},
                                             {"password", toStdString(demoPasswords.value(account))},
                                             {"deviceId", testDevice},
                                             {"platform", "windows"}})
                                  .json;
        m_tokens.insert(account, textOf(signedIn, "sessionToken"));
    }
    return m_tokens.value(account);
}

Json TstServerCaptures::call(const char *phone, const char *action, Json data)
{
    return m_server.post(envelopeFor(token(phone), action, std::move(data))).json;
}

Json TstServerCaptures::quota(const char *phone, const char *lessonId)
{
    return call(phone, "getLessonCaptureQuota", {{"lessonId", lessonId}});
}

Json TstServerCaptures::capture(const char *phone, const char *lessonId, const QString &requestId,
                                bool local, qint64 positionMs)
{
    Json data = {{"lessonId", lessonId}, {"positionMs", positionMs},
                 {"captureRequestId", toStdString(requestId)}};
    // For a cloud picture the field is left out altogether, not sent as false.
    if (local)
        data["localCapture"] = true;
    return call(phone, "createLessonCapture", std::move(data));
}

// Gives up after 60 seconds and then returns the last answer, still pending, so that the caller's
// comparison fails and shows the state. An error answer without a pending flag ends the polling at
// once. An uncertain job still counts as pending and is polled further.
Json TstServerCaptures::settled(const char *phone, const QString &jobId)
{
    QDeadlineTimer deadline(60'000);
    Json answer;
    do {
        answer = call(phone, "getLessonCapture", {{"jobId", toStdString(jobId)}});
        if (!isTrue(answer, "pending"))
            return answer;
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    return answer;
}

// Posted without a session. The fault stays on the lesson for all accounts, and an empty string
// clears it.
void TstServerCaptures::setFault(const char *lessonId, const char *fault)
{
    QVERIFY(isTrue(m_server.post({{"action", "setCaptureFault"}, {"lessonId", lessonId}, {"fault", fault}}).json,
                   "success"));
}

// Counts the rows in the database itself, so the tests can hold the server's quota arithmetic
// against what was really charged.
int TstServerCaptures::chargedUnits(const char *phone, const char *lessonId)
{
    return m_server.database().columnOne(
                     QStringLiteral("SELECT COUNT(*) FROM captures c"
                                    " JOIN accounts a ON a.id = c.account_ref"
                                    " JOIN lessons l ON l.id = c.lesson_ref"
                                    " WHERE a.phone = ? AND l.lesson_id = ? AND c.charged = 1"),
                     {QString::fromLatin1(phone), QString::fromLatin1(lessonId)})
        .value(0)
        .toInt();
}

// No session token goes along: the link alone has to open the picture.
MediaReply TstServerCaptures::fetch(const QString &url) const
{
    return fetchMedia(m_server.endpoint(), wirePath(url), m_server.caFile());
}

// These rows expect untouched allowances, so they must run before the tests that charge the same
// account, such as pendingJobRendersAfterARestart on C27-MATH-L01.
void TstServerCaptures::quotaByLesson_data()
{
    QTest::addColumn<QByteArray>("lessonId");
    QTest::addColumn<QByteArray>("answer");

    // 陈思远, who has used up the allowance of C27-COMM-L04 and captures nothing here.
    QTest::newRow("local") << QByteArray("C27-COMM-L01")
                           << QByteArray(R"({"success":true,"enabled":true,"captureMode":"local","limit":5,"remaining":5})");
    QTest::newRow("cloud") << QByteArray("C27-MATH-L01")
                           << QByteArray(R"({"success":true,"enabled":true,"captureMode":"cloud","limit":3,"remaining":3})");
    // A lesson without captures is still a successful answer; enabled and the zero limit tell the
    // client.
    QTest::newRow("disabled") << QByteArray("C27-COMM-L03")
                              << QByteArray(R"({"success":true,"enabled":false,"captureMode":"disabled","limit":0,"remaining":0})");
    // The limit of 2 was spent by the seeded data, not by a test.
    QTest::newRow("used up") << QByteArray("C27-COMM-L04")
                             << QByteArray(R"({"success":true,"enabled":true,"captureMode":"local","limit":2,"remaining":0})");
    QTest::newRow("course not held") << QByteArray("C27-CTRL-L01")
                                     << QByteArray(R"({"success":false,"code":"LESSON_NOT_ENTITLED","msg":"当前账号未开通该课程"})");
}

void TstServerCaptures::quotaByLesson()
{
    QFETCH(QByteArray, lessonId);
    QFETCH(QByteArray, answer);
    // Parsing and dumping the expected text removes differences in spacing, so the contents are
    // what is compared.
    QCOMPARE(quota("13800000001", lessonId.constData()).dump(), Json::parse(answer.toStdString()).dump());
}

// The lesson allows 5 captures. Two request ids are accepted here, so the remaining count goes 5,
// 4, 3 and stays there through the repeats and refusals.
void TstServerCaptures::repeatsOfOneRequestChargeOnce()
{
    const char *me = "13800000004";
    const char *lesson = "C27-COMM-L10";
    const Json first = capture(me, lesson, QStringLiteral("local_1_1"), true);
    QCOMPARE(first.dump(),
             Json::parse(R"({"success":true,"localAuthorized":true,"remaining":4})").dump());
    // The repeat gets the first answer again, remaining 4 included, not a refusal or a lower
    // count.
    QCOMPARE(capture(me, lesson, QStringLiteral("local_1_1"), true), first);

    // Eight copies of one request at the same time, each on its own connection.
    const std::unique_ptr<BackendTransport> transport = clientTransportTo(m_server);
    // One envelope is built and copied, so the eight requests are alike down to the request id.
    const Json request = envelopeFor(token(me), "createLessonCapture",
                                     {{"lessonId", lesson}, {"positionMs", 7000},
                                      {"captureRequestId", "local_2_2"}, {"localCapture", true}});
    // If each copy were charged, the four units left would not even suffice for eight.
    const QList<Json> answers = awaitTask(allAtOnce(*transport, QList<Json>(8, request)));
    for (const Json &answer : answers) {
        QVERIFY2(isTrue(answer, "localAuthorized"), answer.dump().c_str());
        // All eight must report the count after the single charge, 4 - 1 = 3, whichever of them
        // was charged.
        QCOMPARE(textOf(answer, "remaining"), QStringLiteral("3"));
    }
    // One unit for local_1_1 and one for local_2_2.
    QCOMPARE(chargedUnits(me, lesson), 2);
    QCOMPARE(textOf(quota(me, lesson), "remaining"), QStringLiteral("3"));

    // The id belongs to that picture: another lesson or form is refused and charges nothing.
    QCOMPARE(textOf(capture(me, "C27-COMM-L05", QStringLiteral("local_2_2"), true), "code"),
             QStringLiteral("CAPTURE_REQUEST_REUSED"));
    // Same id and lesson, but asked for as a cloud picture.
    QCOMPARE(textOf(capture(me, lesson, QStringLiteral("local_2_2"), false), "code"),
             QStringLiteral("CAPTURE_REQUEST_REUSED"));
    // The id is new, so this is refused for the mode: the lesson takes local captures and a cloud
    // one is asked for.
    QCOMPARE(textOf(capture(me, lesson, QStringLiteral("c_3_3"), false), "code"),
             QStringLiteral("CAPTURE_MODE_MISMATCH"));
    QCOMPARE(textOf(capture(me, "C27-COMM-L03", QStringLiteral("local_4_4"), true), "code"),
             QStringLiteral("CAPTURE_DISABLED"));
    // None of the four refusals above has added a charge on this lesson.
    QCOMPARE(chargedUnits(me, lesson), 2);
}

// Uses the client's own transport, because the lost answer has to surface as the client would
// report it, with the code NETWORK_UNAVAILABLE.
void TstServerCaptures::lostAnswerChargesOnceAfterTheRetry()
{
    const char *me = "13800000004";
    const char *lesson = "C27-COMM-L01";
    // Takes away one answer. The fault is not cleared before the retry, and yet the retry is
    // answered.
    setFault(lesson, "lose-answer");
    const std::unique_ptr<BackendTransport> transport = clientTransportTo(m_server);
    const Json request = envelopeFor(token(me), "createLessonCapture",
                                     {{"lessonId", lesson}, {"positionMs", 3000},
                                      {"captureRequestId", "local_5_5"}, {"localCapture", true}});
    const Json lost = awaitTask(transport->exchange(request));
    QCOMPARE(textOf(lost, "code"), QStringLiteral("NETWORK_UNAVAILABLE"));
    QCOMPARE(chargedUnits(me, lesson), 1); // the charge committed before the answer was lost

    // The very same envelope goes out again. Its request id lets the server recognise the charge
    // it has already made, so the count is 5 - 1 = 4 and not 3.
    const Json retried = awaitTask(transport->exchange(request));
    QCOMPARE(retried.dump(), Json::parse(R"({"success":true,"localAuthorized":true,"remaining":4})").dump());
    QCOMPARE(chargedUnits(me, lesson), 1);
    QCOMPARE(textOf(quota(me, lesson), "remaining"), QStringLiteral("4"));
}

void TstServerCaptures::exhaustedAllowance()
{
    // 赵一诺 used up C27-COMM-L04 before: a new picture is refused, nothing charged.
    const char *me = "13800000004";
    QCOMPARE(capture(me, "C27-COMM-L04", QStringLiteral("local_6_6"), true).dump(),
             Json::parse(R"({"success":false,"code":"CAPTURE_QUOTA_EXHAUSTED","msg":"本课节截图次数已用完"})").dump());
    // Both units come from the seeded data; a refused request must not add a third.
    QCOMPARE(chargedUnits(me, "C27-COMM-L04"), 2);
}

void TstServerCaptures::cloudJobRendersAWatermarkedPicture()
{
    const char *me = "13800000004";
    const char *lesson = "C27-COMM-L02";
    // Position 5000 ms has to match the -ss 5.000 given to ffmpeg below, or the two frames would
    // differ.
    const Json created = capture(me, lesson, QStringLiteral("c_7_7"), false, 5000);
    const QString jobId = textOf(created, "jobId");
    QVERIFY2(!jobId.isEmpty(), created.dump().c_str());
    // The unit is taken when the job is created, 3 - 1 = 2, and the finished job reports the same
    // number.
    QCOMPARE(textOf(created, "remaining"), QStringLiteral("2"));

    const Json done = settled(me, jobId);
    QCOMPARE(textOf(done, "state"), QStringLiteral("done"));
    QCOMPARE(textOf(done, "remaining"), QStringLiteral("2"));
    const MediaReply picture = fetch(textOf(done, "imageUrl"));
    QCOMPARE(picture.status, 200);
    QCOMPARE(picture.header("content-type"), QByteArray("image/png"));
    // Both pictures are brought to one pixel format before they are compared.
    const QImage image = QImage::fromData(picture.body, "PNG").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(640, 360));

    // The lesson's frame at 5 s, without the watermark, as ffmpeg gives it.
    QProcess ffmpeg;
    // Writes a single PNG to standard output, so no temporary file is needed. With -nostdin ffmpeg
    // does not wait for keyboard input.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-ss"), QStringLiteral("5.000"), QStringLiteral("-i"),
                  qEnvironmentVariable("VELTRANO_TEST_MEDIA") + QStringLiteral("/C27-COMM-L02/lesson.mp4"),
                  QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                  QStringLiteral("image2pipe"), QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("-")});
    QVERIFY(ffmpeg.waitForFinished(60'000));
    const QImage frame = QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
    // changedShare reads the same coordinates in both pictures, so their sizes must agree first.
    QCOMPARE(frame.size(), image.size());
    // The picture is that frame: the same at its centre, and with the badge drawn over its
    // lower right corner.
    QVERIFY(changedShare(image, frame, QRect(300, 150, 40, 20)) < 0.05);
    // The area has 60 * 20 = 1200 pixels, of which more than 360 must differ. At the centre, fewer
    // than 40 of 800 may.
    QVERIFY(changedShare(image, frame, QRect(560, 320, 60, 20)) > 0.3);

    // The archive lists the job; a forged link opens nothing; deleting ends the link.
    const Json archive = call(me, "listLessonCaptures");
    // This is the account's first cloud job, so it is at the front of the list.
    QCOMPARE(textOf(archive.at("snapshots").front(), "captureJobId"), jobId);
    QCOMPARE(textOf(archive.at("snapshots").front(), "lessonTitle"), QStringLiteral("1.2 傅里叶变换的物理意义"));
    QString forged = textOf(done, "imageUrl");
    // Just the job id is swapped and the rest of the link is kept, so the link no longer fits its
    // job and is refused with 403.
    forged.replace(jobId, QStringLiteral("cj000000000000000000000000"));
    QCOMPARE(fetch(forged).status, 403);
    QVERIFY(isTrue(call(me, "deleteLessonCapture", {{"jobId", toStdString(jobId)}}), "success"));
    QCOMPARE(textOf(call(me, "getLessonCapture", {{"jobId", toStdString(jobId)}}), "code"),
             QStringLiteral("CAPTURE_NOT_FOUND"));
    // The link is the one the server gave out, so the answer is 404 for the missing picture and
    // not 403.
    QCOMPARE(fetch(textOf(done, "imageUrl")).status, 404);
    // The account's earlier local captures were charged too, but they do not appear in this
    // archive.
    QCOMPARE(call(me, "listLessonCaptures").at("snapshots").size(), size_t(0));
    QCOMPARE(chargedUnits(me, lesson), 1); // a delivered picture stays paid for
}

void TstServerCaptures::failedJobIsRefunded()
{
    const char *me = "13800000004";
    const char *lesson = "C27-MATH-L01";
    // The job is accepted and charged as usual; the failure shows when it is polled.
    setFault(lesson, "fail");
    const QString jobId = textOf(capture(me, lesson, QStringLiteral("c_8_8"), false), "jobId");
    const Json failed = settled(me, jobId);
    // The full limit of 3 is back, and pending is false so that the client stops polling.
    QCOMPARE(failed.dump(),
             Json::parse(R"({"success":false,"code":"CAPTURE_FAILED","msg":"水印截图生成失败，次数已返还，可重新生成",
                             "pending":false,"state":"failed","remaining":3})")
                 .dump());
    // The refund shows in the table as well: the failed capture no longer counts as charged.
    QCOMPARE(chargedUnits(me, lesson), 0);

    // Regenerating is a new request, charged and rendered once the fault is mended.
    setFault(lesson, "");
    // A new request id is used, since the old one belongs to the failed job.
    const QString again = textOf(capture(me, lesson, QStringLiteral("c_9_9"), false), "jobId");
    QCOMPARE(textOf(settled(me, again), "state"), QStringLiteral("done"));
    // The failed job costs nothing and the new one a unit: 3 - 1 = 2.
    QCOMPARE(textOf(quota(me, lesson), "remaining"), QStringLiteral("2"));
}

// Walks one job through hold, uncertain and done by changing the fault between polls, then deletes
// a second job while it is held.
void TstServerCaptures::heldAndUncertainJobs()
{
    const char *me = "13800000001";
    const char *lesson = "C27-COMM-L02";
    setFault(lesson, "hold");
    const QString jobId = textOf(capture(me, lesson, QStringLiteral("c_10_10"), false), "jobId");
    // Past the client's twelve polls the job is still pending, and the quota names it.
    for (int poll = 0; poll < 13; ++poll)
        QCOMPARE(textOf(call(me, "getLessonCapture", {{"jobId", toStdString(jobId)}}), "state"),
                 QStringLiteral("pending"));
    // The quota names the waiting job, so a client that has stopped polling can find it again.
    const Json held = quota(me, lesson);
    QCOMPARE(textOf(held, "pendingJobId"), jobId);
    // A waiting job already holds its unit: 3 - 1 = 2.
    QCOMPARE(textOf(held, "remaining"), QStringLiteral("2"));

    setFault(lesson, "uncertain");
    const Json uncertain = call(me, "getLessonCapture", {{"jobId", toStdString(jobId)}});
    QCOMPARE(textOf(uncertain, "state"), QStringLiteral("uncertain"));
    // Uncertain is not an end: the job stays pending and can still finish, as it does once the
    // fault is cleared.
    QVERIFY(isTrue(uncertain, "pending"));

    setFault(lesson, "");
    QCOMPARE(textOf(settled(me, jobId), "state"), QStringLiteral("done"));
    // A finished job must no longer be offered as pending.
    QVERIFY(!quota(me, lesson).contains("pendingJobId"));

    // A job deleted while it is still pending delivered nothing: its unit comes back.
    setFault(lesson, "hold");
    const QString doomed = textOf(capture(me, lesson, QStringLiteral("c_11_11"), false), "jobId");
    // The delivered picture and the held job take one unit each, 3 - 2 = 1; deleting the held job
    // brings it back to 2.
    QCOMPARE(textOf(quota(me, lesson), "remaining"), QStringLiteral("1"));
    QVERIFY(isTrue(call(me, "deleteLessonCapture", {{"jobId", toStdString(doomed)}}), "success"));
    QCOMPARE(textOf(quota(me, lesson), "remaining"), QStringLiteral("2"));
    // Other tests use this lesson with other accounts, and they would meet the hold too.
    setFault(lesson, "");
}

void TstServerCaptures::onlyTheOwnerSeesAJob()
{
    const QString jobId = textOf(capture("13800000004", "C27-MATH-L01", QStringLiteral("c_12_12"), false), "jobId");
    QVERIFY(!jobId.isEmpty());
    // A stranger gets the same code as for a deleted job, so the answer does not reveal that the
    // job exists.
    for (const char *action : {"getLessonCapture", "deleteLessonCapture"})
        QCOMPARE(textOf(call("13800000001", action, {{"jobId", toStdString(jobId)}}), "code"),
                 QStringLiteral("CAPTURE_NOT_FOUND"));
    // The job still finishes for its owner, which shows that the stranger's delete had no effect.
    QCOMPARE(textOf(settled("13800000004", jobId), "state"), QStringLiteral("done"));
}

// A job deleted once its render has started is not refunded, whether the render is still
// under way or done: deleting cannot buy renders for free. (A job deleted while it still
// waits is refunded: heldAndUncertainJobs.)
void TstServerCaptures::startedRenderIsSpent()
{
    const char *me = "13800000002";
    const char *lesson = "C27-MATH-L01";
    // Unlike hold, which keeps a job waiting, stall lets the render start and keeps it under way.
    setFault(lesson, "stall");
    const QString jobId = textOf(capture(me, lesson, QStringLiteral("c_14_14"), false), "jobId");
    QVERIFY(!jobId.isEmpty());
    // Confirms that the render has begun before the delete. Otherwise this would be the refunded
    // case of a waiting job.
    QCOMPARE(m_server.database().columnOne(
                 QStringLiteral("SELECT COUNT(*) FROM captures WHERE job_id = ?"
                                " AND render_started_at_ms IS NOT NULL"),
                 {jobId}),
             QStringList{QStringLiteral("1")});

    QVERIFY(isTrue(call(me, "deleteLessonCapture", {{"jobId", toStdString(jobId)}}), "success"));
    // Stays at 2; a refund would have made it 3.
    QCOMPARE(textOf(quota(me, lesson), "remaining"), QStringLiteral("2"));
    QCOMPARE(chargedUnits(me, lesson), 1);

    // The renderer drops the deleted job and goes on with the next one.
    setFault(lesson, "");
    // Reaching done shows that the stalled job no longer blocks the renderer.
    const QString next = textOf(capture(me, lesson, QStringLiteral("c_15_15"), false), "jobId");
    QCOMPARE(textOf(settled(me, next), "state"), QStringLiteral("done"));
    // One unit for the deleted job and one for this picture.
    QCOMPARE(chargedUnits(me, lesson), 2);
}

// One student's jobs do not keep another's waiting behind all of them: the renderer takes the
// accounts with waiting jobs in turn.
void TstServerCaptures::accountsTakeTurnsAtTheRenderer()
{
    const char *busy = "13800000005";
    const char *other = "13800000002";
    // The stall occupies the renderer with the first account's job, so that the others queue up
    // behind it before the order is decided.
    setFault("C27-COMM-L02", "stall");
    QStringList busyJobs;
    // Three jobs take this account's whole allowance on the lesson; a fourth would be refused.
    for (int i = 0; i < 3; ++i)
        busyJobs << textOf(capture(busy, "C27-COMM-L02", QStringLiteral("c_turn_%1").arg(i), false), "jobId");
    // Asked for last, on a lesson without a fault. It uses this account's third and last unit
    // there, after the two from startedRenderIsSpent.
    const QString otherJob = textOf(capture(other, "C27-MATH-L01", QStringLiteral("c_turn_other"), false), "jobId");
    // An empty id would mean a refused capture, and the order below would then prove nothing.
    QVERIFY(!busyJobs.contains(QString()) && !otherJob.isEmpty());
    // Releases the renderer, which now has to choose among the waiting jobs.
    setFault("C27-COMM-L02", "");

    QCOMPARE(textOf(settled(busy, busyJobs.last()), "state"), QStringLiteral("done"));
    QCOMPARE(textOf(settled(other, otherJob), "state"), QStringLiteral("done"));
    // Reads the finishing times from the table, because the order in which this test polls says
    // nothing about the order of rendering.
    const auto finishedAt = [this](const QString &jobId) {
        return m_server.database()
            .columnOne(QStringLiteral("SELECT finished_at_ms FROM captures WHERE job_id = ?"), {jobId})
            .value(0)
            .toLongLong();
    };
    // In order of arrival the other account's job would be fourth and finish after the third busy
    // one. Taking turns puts it ahead of that job.
    QVERIFY(finishedAt(otherJob) < finishedAt(busyJobs.last()));
}

// Runs last because it replaces the server process that the other tests share.
void TstServerCaptures::pendingJobRendersAfterARestart()
{
    const char *me = "13800000001";
    const char *lesson = "C27-MATH-L01";
    // Keeps the job waiting, so that it is still unfinished when the server stops.
    setFault(lesson, "hold");
    const QString jobId = textOf(capture(me, lesson, QStringLiteral("c_13_13"), false), "jobId");
    m_server.stop();
    // Started without --seed-demo: the accounts, the session and the job must come from the
    // database of the first run. The hold is not cleared by hand; the job finishes because the new
    // process does not carry the fault over.
    QVERIFY2(m_server.start({"--enable-test-actions", "--media-dir",
                             qEnvironmentVariable("VELTRANO_TEST_MEDIA")}),
             qPrintable(m_server.errorString()));
    // Polled with the token from before the restart.
    QCOMPARE(textOf(settled(me, jobId), "state"), QStringLiteral("done"));
    // Taking the job up again must not charge it a second time.
    QCOMPARE(chargedUnits(me, lesson), 1);
}

QTEST_GUILESS_MAIN(TstServerCaptures)
#include "tst_server_captures.moc"
