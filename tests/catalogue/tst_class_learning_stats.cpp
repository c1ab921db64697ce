/*
 * Checks class learning statistics at three stages: parsing the server's object, the texts
 * ClassLearningHolder derives from it for a card, and the deferred load that can follow sign-in.
 * applyBootstrap stores a value at once and, when its flag is true, requests
 * listClassLearningStats; that answer may replace the value only while the session and the
 * bootstrap are still the ones it started from. Each holder test creates its backend before the
 * holder, which is built from the backend's client, and uses polling checks where an answer has to
 * arrive first.
 */
#include "catalogue/class_learning_holder.h"
#include "catalogue/class_learning_stats.h"
#include "support/async_test.h"
#include "support/fake_transport.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The rows include awkward input on purpose: an entry that is no object, a rank sent as text and a
// fractional time. myRank is independent of the rows, so a test can pass a value that marks one
// particular answer.
Json classLearning(qint64 myWatchMs, int myRank = 2)
{
    return {{"classId", "C1"},          {"className", "冲刺一班"}, {"courseId", "K1"},
            {"courseTitle", "通信原理"}, {"totalMembers", 36},     {"myRank", myRank},
            {"myWatchMs", myWatchMs},   {"completedLessons", 4},
            {"rows", Json::array({Json{{"rank", 1}, {"displayName", "张三"}, {"totalWatchMs", 5'400'000}},
                                  Json{{"rank", 2}, {"displayName", "李四"}, {"totalWatchMs", 3'600'000},
                                       {"isMe", true}},
                                  "not a row",
                                  Json{{"rank", "3"}, {"displayName", "wang"}, {"totalWatchMs", 60'000.9},
                                       {"completedLessons", 2}, {"touchedLessons", 3}},
                                  Json{{"rank", 4}, {"displayName", "赵六"}, {"totalWatchMs", 1}}})}};
}

// Sets both the phone and the token, since the deferred load sends nothing unless both are there.
struct SignedInBackend : FakeBackend
{
    SignedInBackend()
    {
        client.setAccountPhone("13800138000");
        client.setSessionToken("token-1");
        // Leaves a gap between request and answer in which a test can look at the pending value or
        // add watch time.
        transport->delay = 5ms;
    }
};

} // namespace

class ClassLearningStatsTest : public QObject
{
    Q_OBJECT

private slots:
    // Inputs are JSON texts, which is why the strings carry their own quotes and null or a bare
    // number can be rows as well.
    void maskName_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chinese") << R"("张三丰")" << "张同学";
        // Leading blanks are skipped and the letter is put in upper case.
        QTest::newRow("latin lower-case") << R"("  wang lei")" << "W同学";
        QTest::newRow("digit first") << R"("9527")" << "9同学";
        // A Chinese character wins wherever it stands; a Latin letter or digit is used only when
        // there is none. So "Amy李" gives 李 and not A.
        QTest::newRow("chinese after latin") << R"("Amy李")" << "李同学";
        QTest::newRow("extension A character") << R"("*㐀x")" << "㐀同学";
        QTest::newRow("punctuation only") << R"("·-_")" << "同班同学";
        QTest::newRow("empty") << R"("")" << "同班同学";
        QTest::newRow("null") << "null" << "同班同学";
        // A number is read as its text, so 42 is masked by its first digit.
        QTest::newRow("number") << "42" << "4同学";
        QTest::newRow("fullwidth letters are not latin") << R"("ＡＢ")" << "同班同学";
    }

    void maskName()
    {
        QFETCH(QString, input);
        // The leading colons are needed: inside the class the plain name would find this test slot
        // instead of the function under test.
        QTEST(::maskName(Json::parse(input.toStdString())), "expected");
    }

    // Times are rounded to the nearest minute, with half a minute going up, and anything below
    // zero counts as zero.
    void formatWatchTime_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("expected");
        QTest::newRow("negative") << qint64(-5) << "0 分钟";
        QTest::newRow("zero") << qint64(0) << "0 分钟";
        QTest::newRow("just under half a minute") << qint64(29'999) << "0 分钟";
        QTest::newRow("half a minute rounds up") << qint64(30'000) << "1 分钟";
        QTest::newRow("59 minutes") << qint64(59 * 60'000) << "59 分钟";
        // Rounding comes before the split into hours: 59.5 minutes become 60 and then 1 小时, never
        // 60 分钟. A minute part of zero is left out.
        QTest::newRow("59.5 minutes round to an hour") << qint64(3'570'000) << "1 小时";
        QTest::newRow("one hour") << qint64(3'600'000) << "1 小时";
        QTest::newRow("90 minutes") << qint64(5'400'000) << "1 小时 30 分钟";
        // Hours are not folded into days, however many there are.
        QTest::newRow("long") << qint64(100) * 3'600'000 + 60'000 << "100 小时 1 分钟";
    }

    void formatWatchTime()
    {
        QFETCH(qint64, ms);
        QTEST(::formatWatchTime(ms), "expected");
    }

    // Wrong types must not make parsing fail: each value is converted where possible and otherwise
    // falls back on its own, without spoiling the rest.
    void parsesTolerantly()
    {
        const ClassLearningStats stats = parseClassLearning(classLearning(90'000));
        QCOMPARE(stats.className(), QString("冲刺一班"));
        QCOMPARE(stats.totalMembers(), 36);
        QCOMPARE(stats.myWatchMs(), qint64(90'000));
        // Four of the five entries survive, as the text entry is dropped. Rank "3" becomes 3,
        // 60,000.9 is cut to 60,000, and the student's own row reads 我 where the others get masked
        // names.
        const QList<ClassRankRow> expected = {{1, "张同学", 5'400'000, false},
                                              {2, "我", 3'600'000, true},
                                              {3, "W同学", 60'000, false},
                                              {4, "赵同学", 1, false}};
        QCOMPARE(stats.rows(), expected);

        // Texts as numbers or text, className defaulted for an object without it.
        const ClassLearningStats loose =
            parseClassLearning(Json{{"myRank", "3"}, {"myWatchMs", 1.9e3}, {"totalMembers", "x"},
                                    {"rows", "none"}});
        QCOMPARE(loose.className(), QString("课程班级"));
        QCOMPARE(loose.myRank(), 3);
        // 1.9e3 is a floating-point number in the JSON and still gives 1900, whereas the text "x"
        // for the members gives 0.
        QCOMPARE(loose.myWatchMs(), qint64(1900));
        QCOMPARE(loose.totalMembers(), 0);
        QVERIFY(loose.rows().isEmpty());

        // Anything but an object: nothing known, not even the class name.
        QCOMPARE(parseClassLearning(Json("text")), ClassLearningStats());
        QCOMPARE(ClassLearningStats().className(), QString());
    }

    // The rows cover four states: own rank known, rows present without an own rank, an object with
    // neither, and no object at all.
    void cardTexts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("ownTime");
        QTest::addColumn<QString>("completed");
        QTest::addColumn<QString>("members");
        QTest::newRow("ranked") << R"({"className":"一班","myRank":3,"totalMembers":20,"myWatchMs":5400000,"completedLessons":4})"
                                << "同班 20 人 · 我的排名 第 3 名" << "第 3 名" << "1 小时 30 分钟" << "4" << "20";
        // One row is enough to count the ranking as available, so the badge says 待上榜 instead of
        // 待同步 although the own rank is missing.
        QTest::newRow("rows without own rank") << R"({"classId":"C","rows":[{"rank":1}],"totalMembers":2})"
                                               << "同班 2 人 · 我的排名 待上榜" << "待上榜" << "0 分钟" << "0" << "2";
        // The class is known here, so the figures read as real zeros.
        QTest::newRow("not ranked yet") << R"({"classId":"C","myRank":0,"rows":[]})"
                                        << "开始学习后自动生成班级时长排名" << "待同步" << "0 分钟" << "0" << "0";
        // With null nothing is known, and the figures become 待同步 or dashes, so that they are not
        // mistaken for a zero.
        QTest::newRow("unknown class") << "null" << "开始学习后自动生成班级时长排名" << "待同步" << "待同步"
                                       << "—" << "—";
    }

    void cardTexts()
    {
        QFETCH(QString, input);
        FakeBackend backend;
        ClassLearningHolder holder(backend.client);
        // The false flag means that no load is started, so a backend without a session is enough.
        holder.applyBootstrap(Json::parse(input.toStdString()), false);
        QTEST(holder.summaryText(), "summary");
        QTEST(holder.badgeText(), "badge");
        QTEST(holder.ownTimeText(), "ownTime");
        QTEST(holder.completedLessonsText(), "completed");
        QTEST(holder.totalMembersText(), "members");
        // An empty title falls back to a general heading, and any other is used as given.
        QCOMPARE(holder.cardTitle(""), QString("班级学习榜"));
        QCOMPARE(holder.cardTitle("通信原理"), QString("通信原理"));
    }

    // Parsing keeps four rows and the card gets the first three. Each is a map of finished texts,
    // such as #2 for rank 2 and 1 小时 for 3,600,000 ms.
    void topRowsAreTheFirstThree()
    {
        FakeBackend backend;
        ClassLearningHolder holder(backend.client);
        holder.applyBootstrap(classLearning(0), false);
        const QVariantList rows = holder.topRows();
        QCOMPARE(rows.size(), 3);
        const QVariantMap own = rows[1].toMap();
        QCOMPARE(own["rankText"].toString(), QString("#2"));
        QCOMPARE(own["displayName"].toString(), QString("我"));
        QCOMPARE(own["watchTimeText"].toString(), QString("1 小时"));
        QVERIFY(own["isMe"].toBool());
        QVERIFY(!rows[2].toMap()["isMe"].toBool());
    }

    // The value from sign-in is visible straight away and is replaced when the load returns. That
    // makes two changes, one for each step.
    void deferredLoadReplacesPendingValue()
    {
        SignedInBackend backend;
        backend.transport->answer("listClassLearningStats",
                                  {{"success", true}, {"classLearning", classLearning(120'000, 5)}});
        ClassLearningHolder holder(backend.client);
        QSignalSpy changed(&holder, &ClassLearningHolder::changed);

        holder.applyBootstrap(Json{{"className", "待定"}}, true);
        QCOMPARE(holder.value().className(), QString("待定"));
        // Rank 5 occurs only in the server's answer, so seeing it means the load has been applied.
        QTRY_COMPARE(holder.value().myRank(), 5);
        QCOMPARE(holder.value().myWatchMs(), qint64(120'000));
        QCOMPARE(changed.count(), 2);
        const QList<Json> sent = backend.transport->sentFor("listClassLearningStats");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(textOf(sent[0], "phone"), QString("13800138000"));
        QCOMPARE(textOf(sent[0], "sessionToken"), QString("token-1"));
    }

    // Watch time reported during the load must survive it. The local 50,000 + 30,000 = 80,000
    // exceeds the server's 60,000 and is kept, while the rank still moves from 0 to the server's
    // 5.
    void deferredLoadKeepsLargerLocalTime()
    {
        SignedInBackend backend;
        backend.transport->answer("listClassLearningStats",
                                  {{"success", true}, {"classLearning", classLearning(60'000, 5)}});
        ClassLearningHolder holder(backend.client);
        holder.applyBootstrap(classLearning(50'000, 0), true);
        holder.addOwnWatchTime(30'000); // reported while the load is out
        QTRY_COMPARE(holder.value().myRank(), 5);
        QCOMPARE(holder.value().myWatchMs(), qint64(80'000));
    }

    // The first three rows change the session, the fourth brings in a newer value, and the last
    // three give an answer with nothing usable in it.
    void deferredLoadIsDropped_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("token changed") << "token";
        QTest::newRow("phone changed") << "phone";
        QTest::newRow("signed out") << "signout";
        QTest::newRow("newer bootstrap") << "bootstrap";
        QTest::newRow("rejected") << "rejected";
        QTest::newRow("transport failure") << "timeout";
        QTest::newRow("no stats object") << "noObject";
    }

    void deferredLoadIsDropped()
    {
        QFETCH(QString, situation);
        SignedInBackend backend;
        ClassLearningHolder holder(backend.client);
        // Rank 7 appears in this answer alone, so finding it in the holder later would mean that a
        // dropped answer got through.
        Json answer = {{"success", true}, {"classLearning", classLearning(999'000, 7)}};
        if (situation == "rejected")
            answer = {{"success", false}, {"code", "SERVICE_BUSY"}, {"msg", "忙"}};
        else if (situation == "timeout")
            answer = {{"success", false}, {"code", "NETWORK_TIMEOUT"}, {"retryable", false}};
        else if (situation == "noObject")
            answer = {{"success", true}, {"classLearning", Json::array()}};
        backend.transport->answer("listClassLearningStats", answer);
        // Runs once the request is out but before its answer is handed over, the moment at which a
        // change must make the load outdated.
        backend.transport->setBeforeAnswer([&](const Json &) {
            if (situation == "token") {
                backend.client.setSessionToken("token-2");
            } else if (situation == "phone") {
                backend.client.setAccountPhone("13900139000");
            } else if (situation == "signout") {
                backend.client.setSessionToken("");
                backend.client.setAccountPhone("");
            } else if (situation == "bootstrap") {
                holder.applyBootstrap(Json{{"className", "新班级"}}, false);
            }
        });

        holder.applyBootstrap(Json{{"className", "原班级"}, {"myRank", 1}}, true);
        // Waits for the answer itself, because in most rows the holder shows no visible change to
        // wait for.
        QTRY_COMPARE(backend.transport->answerCount("listClassLearningStats"), 1);
        // One request is all: the newer bootstrap passes false and so starts no second load, and
        // the failed answers are not tried again.
        QCOMPARE(backend.transport->sendCount("listClassLearningStats"), 1);
        // Only the newer bootstrap changes the class name. In the other rows the pending value
        // stays as it was, even after signing out.
        QCOMPARE(holder.value().className(), situation == "bootstrap" ? QString("新班级") : QString("原班级"));
        QVERIFY(holder.value().myRank() != 7);
    }

    // A token without a phone is not a session. Both ways into the load are tried: the direct call
    // and a bootstrap with the flag set.
    void noDeferredLoadWithoutSession()
    {
        FakeBackend backend;
        backend.client.setSessionToken("token-1"); // phone missing
        ClassLearningHolder holder(backend.client);
        awaitTask(holder.loadDeferredClassLearning());
        holder.applyBootstrap(Json::object(), true);
        // Lets the event loop run for a moment, so that a request started late would still be
        // counted below.
        QTest::qWait(10);
        QCOMPARE(backend.transport->sent.size(), 0);
    }

    // Adds to the student's own time without asking the server: 59 + 31 minutes give 90, and the
    // text follows from the new sum.
    void addOwnWatchTime()
    {
        FakeBackend backend;
        ClassLearningHolder holder(backend.client);
        holder.applyBootstrap(classLearning(59 * 60'000), false);
        QSignalSpy changed(&holder, &ClassLearningHolder::changed);
        holder.addOwnWatchTime(31 * 60'000);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(holder.value().myWatchMs(), qint64(90 * 60'000));
        QCOMPARE(holder.ownTimeText(), QString("1 小时 30 分钟"));
        // Other values stay as they were.
        QCOMPARE(holder.value().myRank(), 2);
        QCOMPARE(holder.value().rows().size(), 4);
        // Zero and negative amounts are ignored: they neither lower the total nor emit a change.
        holder.addOwnWatchTime(0);
        holder.addOwnWatchTime(-1000);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(holder.value().myWatchMs(), qint64(90 * 60'000));
    }
};

QTEST_GUILESS_MAIN(ClassLearningStatsTest)
#include "tst_class_learning_stats.moc"
