/*
 * Signs in to demo accounts on a running server, sends playback reports and checks both the
 * answers and the progress the server lists afterwards. The usual path is signIn() for a token,
 * authorise() for a play session, report() with that session, then progressOf(). initTestCase()
 * has to start the server first. Tokens, stored progress and the server's clock carry over from
 * case to case; only the last two cases move the clock, so in the earlier ones it has not been
 * shifted against nowMs().
 */
#include "support/server_process.h"

#include <QDateTime>
#include <QtTest>

// recordPlaybackProgressV2 as the client's progress queue meets it: one seeded server
// process over HTTPS, shared by the cases; each case uses lessons no other case touches.
class TstServerProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void acceptedReportShowsInCoursesAndBootstrap();
    void rejections_data();
    void rejections();
    void repeatedAndOlderReports();
    void watchedTimeIsBoundedByThePlay();
    void watchedTimeRaisesTheRanking();

private:
    QString signIn(const char *phone, const char *password);
    QString authorise(const QString &token, const char *lessonId);
    Json call(const char *action, const QString &token, Json data = Json::object());
    // A report as the client's queue sends it.
    Json report(const QString &token, const char *lessonId, const QString &playSessionId,
                Json overrides = Json::object());
    // The lesson's progress object in listMyCourses (null when it has none).
    Json progressOf(const QString &token, const char *lessonId);
    // Moves the server's clock ahead.
    void advanceServerClock(qint64 ms);

    // Sent at sign-in and again in each report, so both name the same device.
    static constexpr const char *testDevice = "DV00C0FFEE00C0FFEE";
    ServerProcess m_server;
    // Session tokens by phone, filled by signIn().
    QHash<QString, QString> m_tokens;
    // Keeps event ids apart when two reports are built in the same millisecond.
    int m_nextEvent = 0;
};

namespace {

// The test's own clock. After advanceServerClock() the server runs ahead of it, by eight minutes
// at the end of the last case.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

constexpr qint64 dayMs = 24 * 60 * 60 * 1000;

// Searches every course of an answer for the lesson. It serves both listMyCourses and
// loginAppAccount, whose answers carry the same courses list.
Json lessonIn(const Json &answer, const char *lessonId)
{
    const Json &courses = answer.at("courses");
    for (auto course = courses.begin(); course != courses.end(); ++course) {
        const Json &lessons = course->at("lessons");
        for (auto lesson = lessons.begin(); lesson != lessons.end(); ++lesson) {
            // Returns a copy, because the answer may be a temporary that is gone after the call,
            // as in progressOf().
            if (textOf(*lesson, "id") == QLatin1String(lessonId))
                return *lesson;
        }
    }
    // Becomes a null Json, which progressOf() tells from a lesson with is_object().
    return nullptr;
}

} // namespace

void TstServerProgress::initTestCase()
{
    QVERIFY2(m_server.start({"--seed-demo", "--enable-test-actions"}), qPrintable(m_server.errorString()));
}

void TstServerProgress::advanceServerClock(qint64 ms)
{
    // A failing QVERIFY returns from this helper only: the test is marked as failed, but the
    // calling case runs on with the clock unmoved.
    QVERIFY(isTrue(m_server.post({{"action", "advanceServerClock"}, {"ms", ms}}).json, "success"));
}

QString TstServerProgress::signIn(const char *phone, const char *password)
{
    // Each sign-in derives the password hash; one session per account serves every case.
    if (m_tokens.contains(phone))
        return m_tokens.value(phone);
    const Json envelope = {{"action", "loginAppAccount"}, {"account", phone},      {"phone", phone},
                           {"password", password},        {"deviceId", testDevice}, {"platform", "windows"},
                           {"sessionToken", ""},          {"progressProtocol", 2}};
    const QString token = textOf(m_server.post(envelope).json, "sessionToken");
    m_tokens.insert(phone, token);
    return token;
}

// Takes `data` by value, so adding the action and the token leaves the caller's object as it was.
Json TstServerProgress::call(const char *action, const QString &token, Json data)
{
    data["action"] = action;
    // A token already in the data wins. The rejection rows rely on this: their "" or "forged"
    // travels through report()'s overrides and must not be replaced by the valid one.
    if (!data.contains("sessionToken"))
        data["sessionToken"] = toStdString(token);
    return m_server.post(data).json;
}

QString TstServerProgress::authorise(const QString &token, const char *lessonId)
{
    // The session is bound to this account and this lesson; the rejection rows show that neither
    // can be swapped.
    return textOf(call("authPlayback", token, {{"lessonId", lessonId}, {"appVersion", "1.1.15"}}),
                  "playSessionId");
}

Json TstServerProgress::report(const QString &token, const char *lessonId,
                               const QString &playSessionId, Json overrides)
{
    // The defaults make an acceptable report for a lesson of about 150 s, such as C27-PHYS-L01, so
    // a rejection row that changes one field is refused for that field. Lessons of another length
    // need their own durationMs.
    Json record = {{"lessonId", lessonId},
                   {"courseId", ""},
                   {"classId", ""},
                   {"positionMs", 100'000},
                   {"durationMs", 150'000},
                   {"watchDeltaMs", 15'000},
                   {"occurredAtMs", nowMs()},
                   {"playSessionId", toStdString(playSessionId)},
                   {"deviceId", testDevice},
                   {"platform", "windows"},
                   {"appVersion", "1.1.15"},
                   {"flushNow", false},
                   {"eventId", toStdString(QStringLiteral("p%1_%2").arg(nowMs()).arg(++m_nextEvent))}};
    // A null override removes the field instead of sending null: {"eventId": null} gives a report
    // with no eventId at all.
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        if (it.value().is_null())
            record.erase(it.key());
        else
            record[it.key()] = it.value();
    }
    return call("recordPlaybackProgressV2", token, std::move(record));
}

Json TstServerProgress::progressOf(const QString &token, const char *lessonId)
{
    const Json lesson = lessonIn(call("listMyCourses", token), lessonId);
    // A lesson that is absent and a lesson without progress both give null.
    return lesson.is_object() && lesson.contains("progress") ? lesson.at("progress") : Json();
}

void TstServerProgress::acceptedReportShowsInCoursesAndBootstrap()
{
    // 赵一诺 holds every course and has no progress yet; C27-COMM-L03 lasts 318 s.
    const QString token = signIn("13800000004", "welcome2027");
    const QString playSession = authorise(token, "C27-COMM-L03");
    QVERIFY(!playSession.isEmpty());
    // A minute in the past, so that the updatedAtMs expected below can only be the report's own
    // time and not the time it arrived.
    const qint64 occurredAtMs = nowMs() - 60'000;
    const Json first = report(token, "C27-COMM-L03", playSession,
                              {{"positionMs", 200'000}, {"durationMs", 318'000},
                               {"occurredAtMs", occurredAtMs}, {"eventId", "p-first"}});
    // The whole answer is compared, so an extra field fails as well as a wrong one. The 15000 is
    // the default watchDeltaMs.
    QCOMPARE(first.dump(), Json::parse(R"({"success":true,"eventId":"p-first","lessonId":"C27-COMM-L03",
                                           "completed":false,"totalWatchMs":15000})")
                               .dump());

    const Json expected = {{"positionMs", 200'000}, {"durationMs", 318'000}, {"totalWatchMs", 15'000},
                           {"completed", false},    {"updatedAtMs", occurredAtMs}};
    QCOMPARE(progressOf(token, "C27-COMM-L03"), expected);
    // Posts the sign-in directly, since signIn() would hand back its cached token without the
    // courses this answer carries.
    const Json bootstrap = m_server.post({{"action", "loginAppAccount"}, {"phone", "13800000004"},
                                          {"password", "welcome2027"}, {"deviceId", testDevice},
                                          {"deferLearningStats", true}}).json;
    QCOMPARE(lessonIn(bootstrap, "C27-COMM-L03").value("progress", Json()), expected);

    // 96 % of the lesson completes it, and it stays completed when the student goes back.
    QVERIFY(isTrue(report(token, "C27-COMM-L03", playSession, {{"positionMs", 305'300}, {"durationMs", 318'000}}),
                   "completed"));
    // 10'000 of 318'000 ms is about 3 %, so true can only come from the completion stored by the
    // report before, whose 305'300 ms lie just past the 96 % mark of 305'280.
    QVERIFY(isTrue(report(token, "C27-COMM-L03", playSession, {{"positionMs", 10'000}, {"durationMs", 318'000}}),
                   "completed"));
    // A short duration cannot finish the lesson: completion is judged against its real length.
    QVERIFY(!isTrue(report(token, "C27-COMM-L04", authorise(token, "C27-COMM-L04"),
                           {{"positionMs", 100'000}, {"durationMs", 100'000}}),
                    "completed"));
}

void TstServerProgress::rejections_data()
{
    QTest::addColumn<QByteArray>("overrides");
    // Added to the current time when the row runs; a fixed time in the table would age. 0 keeps
    // the time report() sets.
    QTest::addColumn<qint64>("occurredShiftMs");
    QTest::addColumn<QString>("code");

    // The shift comes last here, though it is the second column, so that most rows can leave it
    // out.
    const auto row = [](const char *name, const char *overrides, const char *code, qint64 shift = 0) {
        QTest::newRow(name) << QByteArray(overrides) << shift << QString::fromLatin1(code);
    };
    row("no session token", R"({"sessionToken": ""})", "SESSION_REQUIRED");
    row("unknown session token", R"({"sessionToken": "forged"})", "SESSION_INVALID");
    row("phone of another account", R"({"phone": "13800000004"})", "PHONE_MISMATCH");
    row("no event id", R"({"eventId": null})", "INVALID_EVENT");
    row("blank event id", R"({"eventId": "  "})", "INVALID_EVENT");
    row("empty lesson id", R"({"lessonId": ""})", "INVALID_EVENT");
    // A field of the wrong type makes the event itself invalid; whole numbers outside their range,
    // further down, give INVALID_PROGRESS instead.
    row("position as text", R"({"positionMs": "1000"})", "INVALID_EVENT");
    row("position as real", R"({"positionMs": 1000.5})", "INVALID_EVENT");
    row("no watched time", R"({"watchDeltaMs": null})", "INVALID_EVENT");
    row("no time", R"({"occurredAtMs": null})", "INVALID_EVENT");
    row("play session not text", R"({"playSessionId": 7})", "INVALID_EVENT");
    row("two days ahead", "{}", "INVALID_EVENT_TIME", 2 * dayMs);
    row("181 days old", "{}", "INVALID_EVENT_TIME", -181 * dayMs);
    row("negative position", R"({"positionMs": -1})", "INVALID_PROGRESS");
    row("zero duration", R"({"durationMs": 0})", "INVALID_PROGRESS");
    // The end here is the reported one: 160'000 exceeds the default durationMs of 150'000.
    row("position past the end", R"({"positionMs": 160000})", "INVALID_PROGRESS");
    // The position fits the claimed duration, so only the lesson's real length of 154 s can refuse
    // this.
    row("duration far beyond the lesson", R"({"positionMs": 1000, "durationMs": 600000})", "INVALID_PROGRESS");
    row("negative watched time", R"({"watchDeltaMs": -1})", "INVALID_PROGRESS");
    // One millisecond over 20 * 60'000 = 1'200'000. Exactly that much is accepted in
    // watchedTimeRaisesTheRanking(), where the play has lasted long enough.
    row("over 20 minutes watched", R"({"watchDeltaMs": 1200001})", "INVALID_PROGRESS");
    row("no play session", R"({"playSessionId": ""})", "INVALID_PLAY_SESSION");
    row("forged play session", R"({"playSessionId": "PS00000000000000000000000000000000"})", "INVALID_PLAY_SESSION");
    // Just authorised: the play cannot have lasted twenty minutes yet.
    row("more watched than the play has lasted", R"({"watchDeltaMs": 1200000})", "INVALID_PROGRESS");
    // Names starting with $ stand for sessions that exist only once the server has issued them;
    // rejections() puts the real ids in.
    row("play session of another lesson", R"({"playSessionId": "$otherLesson"})", "INVALID_PLAY_SESSION");
    row("play session of another account", R"({"playSessionId": "$otherAccount"})", "INVALID_PLAY_SESSION");
    // These four share one code, so the answer does not say why the lesson is out of reach. Their
    // play session belongs to C27-PHYS-L01, yet the answer is not INVALID_PLAY_SESSION: the lesson
    // is what gets reported.
    row("unknown lesson", R"({"lessonId": "C27-PHYS-L99"})", "LESSON_NOT_FOUND");
    row("unpublished lesson", R"({"lessonId": "C27-PHYS-L07"})", "LESSON_NOT_FOUND");
    row("course not held", R"({"lessonId": "C27-COMM-L01"})", "LESSON_NOT_FOUND");
    row("entitlement ended", R"({"lessonId": "C27-MATH-L01"})", "LESSON_NOT_FOUND");
}

void TstServerProgress::rejections()
{
    QFETCH(QByteArray, overrides);
    QFETCH(qint64, occurredShiftMs);
    QFETCH(QString, code);

    // 王浩然 holds 普通物理 (C27-PHYS-L01 lasts 154 s); his 数学一 entitlement has ended.
    const QString token = signIn("13800000003", "physics2027");
    // Authorised for the same lesson as the report, so that in the $otherAccount row only the
    // account is wrong.
    const QString otherAccount = authorise(signIn("13800000004", "welcome2027"), "C27-PHYS-L01");
    Json patch = Json::parse(overrides.constData());
    if (textOf(patch, "playSessionId") == QLatin1String("$otherLesson"))
        patch["playSessionId"] = toStdString(authorise(token, "C27-PHYS-L02"));
    if (textOf(patch, "playSessionId") == QLatin1String("$otherAccount"))
        patch["playSessionId"] = toStdString(otherAccount);
    if (occurredShiftMs != 0)
        patch["occurredAtMs"] = nowMs() + occurredShiftMs;
    // Read before the report, to show at the end that a refusal stored nothing. It may be null,
    // and must then stay null.
    const Json before = progressOf(token, "C27-PHYS-L01");

    // report() sends no phone by default. Each row gets the account's own here, except the one
    // that brings another account's to provoke PHONE_MISMATCH.
    patch["phone"] = patch.value("phone", "13800000003");
    // A new play for every row, so no row gains watching time from the ones before it. A
    // playSessionId in the patch replaces this one.
    const Json answer = report(token, "C27-PHYS-L01", authorise(token, "C27-PHYS-L01"), patch);
    // A missing field reads as null, which is not equal to false, so the server has to state the
    // refusal.
    QCOMPARE(answer.value("success", Json()), false);
    QCOMPARE(textOf(answer, "code"), code);
    QVERIFY(!textOf(answer, "msg").isEmpty());
    QCOMPARE(progressOf(token, "C27-PHYS-L01"), before);
}

void TstServerProgress::repeatedAndOlderReports()
{
    const QString token = signIn("13800000004", "welcome2027");
    const QString playSession = authorise(token, "C27-CTRL-L01"); // 226 s
    const qint64 newer = nowMs() - 10'000;
    const Json first = report(token, "C27-CTRL-L01", playSession,
                              {{"positionMs", 120'000}, {"durationMs", 226'000}, {"watchDeltaMs", 30'000},
                               {"occurredAtMs", newer}, {"eventId", "p-repeat"}});
    QVERIFY(isTrue(first, "success"));
    // The queue sends a report again when the answer was lost: same answer, counted once,
    // even when the client's later copy differs.
    const Json again = report(token, "C27-CTRL-L01", playSession,
                              {{"positionMs", 120'000}, {"durationMs", 226'000}, {"watchDeltaMs", 30'000},
                               {"occurredAtMs", newer}, {"eventId", "p-repeat"}});
    // Had the repeat been counted, totalWatchMs would be 60'000 instead of 30'000 and the texts
    // would differ.
    QCOMPARE(again.dump(), first.dump());

    // A report made earlier but delivered later adds its watched time, not its position.
    const Json older = report(token, "C27-CTRL-L01", playSession,
                              {{"positionMs", 40'000}, {"durationMs", 226'000}, {"watchDeltaMs", 20'000},
                               {"occurredAtMs", newer - 60'000}, {"eventId", "p-older"}});
    // 30'000 from the first report and 20'000 from this one.
    QCOMPARE(older.value("totalWatchMs", 0), 50'000);
    // The same id with the default content: position 100'000, 15'000 watched, time now. Were it
    // not recognised as a repeat, the total below would be 65'000 and the position would change.
    report(token, "C27-CTRL-L01", playSession, {{"eventId", "p-older"}});
    const Json expected = {{"positionMs", 120'000}, {"durationMs", 226'000}, {"totalWatchMs", 50'000},
                           {"completed", false},    {"updatedAtMs", newer}};
    QCOMPARE(progressOf(token, "C27-CTRL-L01"), expected);

    // Event ids belong to their account: another account's identical id is its own report.
    const QString otherToken = signIn("13800000002", "control2027");
    QVERIFY(isTrue(report(otherToken, "C27-CTRL-L01", authorise(otherToken, "C27-CTRL-L01"),
                          {{"durationMs", 226'000}, {"eventId", "p-repeat"}}),
                   "success"));
    // The other account's report reached position 100'000 in the same lesson; none of it may show
    // up here.
    QCOMPARE(progressOf(token, "C27-CTRL-L01"), expected);
}

void TstServerProgress::watchedTimeIsBoundedByThePlay()
{
    // A play counts at most its time since authorisation at the fastest rate (3x), plus two
    // minutes; a refused report counts nothing, and the bound grows as time passes.
    const QString token = signIn("13800000002", "control2027");
    const QString playSession = authorise(token, "C27-CTRL-L02"); // 264 s
    const auto reportWatched = [&](qint64 watchDeltaMs) {
        return report(token, "C27-CTRL-L02", playSession,
                      {{"positionMs", 60'000}, {"durationMs", 264'000}, {"watchDeltaMs", watchDeltaMs}});
    };
    // Totals are compared with this value, so the case does not depend on the account starting at
    // zero.
    const qint64 before = progressOf(token, "C27-CTRL-L02").value("totalWatchMs", qint64(0));
    // Right after authorisation the bound is about 120'000 ms, so 110'000 fits. The next 60'000
    // would make 170'000, which needs nearly 17 s of play at three times the speed.
    QVERIFY(isTrue(reportWatched(110'000), "success"));
    QCOMPARE(textOf(reportWatched(60'000), "code"), "INVALID_PROGRESS");
    QCOMPARE(progressOf(token, "C27-CTRL-L02").value("totalWatchMs", qint64(0)), before + 110'000);

    advanceServerClock(60'000);
    // With a minute gone the bound is 3 * 60'000 + 120'000 = 300'000. The total for this play
    // becomes 110'000 + 180'000 = 290'000 and fits; another 60'000 would make 350'000.
    QCOMPARE(reportWatched(180'000).value("totalWatchMs", qint64(0)), before + 290'000);
    QCOMPARE(textOf(reportWatched(60'000), "code"), "INVALID_PROGRESS");
    // Another play of the same lesson has a bound of its own.
    QVERIFY(isTrue(report(token, "C27-CTRL-L02", authorise(token, "C27-CTRL-L02"),
                          {{"durationMs", 264'000}, {"watchDeltaMs", 100'000}}),
                   "success"));
}

void TstServerProgress::watchedTimeRaisesTheRanking()
{
    // 陈思远 ranks behind 周明轩 in 27考研通信1班 until twenty more minutes count, watched in a
    // play authorised seven minutes earlier (at three times the speed).
    const QString token = signIn("13800000001", "study2027");
    const Json before = call("listClassLearningStats", token).at("classLearning");
    QCOMPARE(before.value("myRank", 0), 2);

    // Must come before the clock moves, since the bound counts from authorisation. Seven minutes
    // then allow 3 * 420'000 + 120'000 = 1'380'000 ms, enough for the 1'200'000 reported; without
    // them only the two minutes would count.
    const QString playSession = authorise(token, "C27-COMM-L05");
    advanceServerClock(7 * 60'000);
    const Json answer = report(token, "C27-COMM-L05", playSession,
                               {{"durationMs", 207'000}, {"watchDeltaMs", 1'200'000}});
    QVERIFY(isTrue(answer, "success"));
    const Json after = call("listClassLearningStats", token).at("classLearning");
    // The whole amount must arrive in the class figures, so the change of rank rests on this
    // report.
    QCOMPARE(after.value("myWatchMs", qint64(0)), before.value("myWatchMs", qint64(0)) + 1'200'000);
    QCOMPARE(after.value("myRank", 0), 1);
}

QTEST_GUILESS_MAIN(TstServerProgress)
#include "tst_server_progress.moc"
