/*
 * These tests post JSON actions to one running server process and check both the answers and what
 * the lessons list afterwards. A test names an account by phone; send() signs it in on first use,
 * keeps its session and fills in the request, and call() and interactions() build on it. All tests
 * share the server, its database and its clock, so items written by one remain for the next, and
 * tests use separate lessons where leftovers would show. The clock moves forward through
 * advanceClock() to renew the write budgets without waiting.
 */
#include "support/server_process.h"

#include <QtTest>

// Lesson interactions as the client meets them over HTTPS on the seeded demo: what each
// lesson lists (other students' posts capped, the student's own items always), a student's
// whole round of posting and editing, who may change what, moderation of public posts, the
// limits every field is held to and how much an account may write.
class TstServerInteractions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void demoLessonsListTheirState();
    void crowdedLessonListsTheNewestAndTheStudentsOwn();
    void studentRound();
    void publicPostsAreModerated_data();
    void publicPostsAreModerated();
    void onlyTheOwnerChangesAnItem_data();
    void onlyTheOwnerChangesAnItem();
    void limits_data();
    void limits();
    void writesAreRateLimited_data();
    void writesAreRateLimited();
    void dailyLimitTellsTheWaitInHours();
    void lessonKeepsSoManyOfAnAccount_data();
    void lessonKeepsSoManyOfAnAccount();

private:
    // Calls action as the account of phone: its session and its phone unless data names one.
    Json call(const char *phone, const char *action, Json data = Json::object());
    // The same, giving the whole answer with its HTTP status.
    PostedAnswer send(const char *phone, const char *action, Json data);
    Json interactions(const char *phone, const char *lessonId);
    void advanceClock(qint64 ms);

    static constexpr const char *testDevice = "DV00C0FFEE00C0FFEE";
    // One process serves the whole run, so its data, the write budgets used and the moved clock
    // carry over from test to test.
    ServerProcess m_server;
    // Session tokens by phone, filled by send() when an account is first used.
    QHash<QString, QString> m_tokens;
};

namespace {

// The accounts these tests can sign in. An account used in call() or send() needs an entry here,
// since a phone that is missing would be sent with an empty password.
const QHash<QString, QString> demoPasswords = {
    {QStringLiteral("13800000001"), QStringLiteral("study2027")},
    {QStringLiteral("13800000003"), QStringLiteral("physics2027")},
    {QStringLiteral("13800000004"), QStringLiteral("welcome2027")},
    {QStringLiteral("13800000005"), QStringLiteral("ranking2027")},
};

// The texts of one key of every element, in order.
QStringList column(const Json &list, const char *key)
{
    // Numbers come out as text too, so a position of 10000 is compared as "10000".
    QStringList texts;
    for (auto it = list.begin(); it != list.end(); ++it)
        texts.append(textOf(*it, key));
    return texts;
}

// Repeats one whole character, which may take several bytes, so count is the length a reader would
// see and not the length of the string: 100 times "😀" is 400 bytes of UTF-8.
std::string repeated(int count, const char *character)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += character;
    return text;
}

} // namespace

// Starts the server that the other tests use. When this fails, Qt Test skips them all.
void TstServerInteractions::initTestCase()
{
    QVERIFY2(m_server.start({"--seed-demo", "--enable-test-actions"}), qPrintable(m_server.errorString()));
}

// Moves the server's clock forward by ms; the clock of the test process is untouched. Nothing here
// sets it back, so the moves add up over the run.
void TstServerInteractions::advanceClock(qint64 ms)
{
    QVERIFY(isTrue(m_server.post({{"action", "advanceServerClock"}, {"ms", ms}}).json, "success"));
}

Json TstServerInteractions::call(const char *phone, const char *action, Json data)
{
    return send(phone, action, std::move(data)).json;
}

// Signs the account in on its first use and reuses the token afterwards, so a test with many calls
// makes one login per account. Unlike call(), it also gives the HTTP status and the raw body,
// which the rate and size checks need.
PostedAnswer TstServerInteractions::send(const char *phone, const char *action, Json data)
{
    const QString account = QString::fromLatin1(phone);
    if (!m_tokens.contains(account)) {
        const Json signedIn = m_server.post({{"action", "loginAppAccount"},
                                             {"phone", phone},
                                             {"password", toStdString(demoPasswords.value(account))},
                                             {"deviceId", testDevice},
                                             {"platform", "windows"}})
                                  .json;
        m_tokens.insert(account, textOf(signedIn, "sessionToken"));
    }
    data["action"] = action;
    // Asks whether the key is there, not whether it has a value: a case may pass an empty
    // sessionToken or another account's phone, and it must reach the server as given.
    if (!data.contains("sessionToken"))
        data["sessionToken"] = toStdString(m_tokens.value(account));
    if (!data.contains("phone"))
        data["phone"] = phone;
    return m_server.post(data);
}

Json TstServerInteractions::interactions(const char *phone, const char *lessonId)
{
    return call(phone, "listLessonInteractions", {{"lessonId", lessonId}});
}

void TstServerInteractions::demoLessonsListTheirState()
{
    // A lesson nobody has written on still carries every list, empty, and a rating with score 0.
    // The expected text is parsed and dumped again, so its line breaks and spaces do not matter.
    // No other test in this class may leave items on this lesson.
    const Json empty = interactions("13800000001", "C27-COMM-L03");
    QCOMPARE(empty.dump(), Json::parse(R"({"success":true,"danmaku":[],"discussions":[],
                                           "rating":{"score":0},"notes":[],"snapshots":[]})")
                               .dump());

    const Json first = interactions("13800000001", "C27-COMM-L01");
    // Newest first; the one holding a link waits for moderation and is not listed.
    QCOMPARE(column(first.at("danmaku"), "content").size(), 7);
    QCOMPARE(textOf(first.at("danmaku").front(), "content"), QStringLiteral("二刷来了"));
    const Json &posts = first.at("discussions");
    QCOMPARE(textOf(posts.front(), "content"), QStringLiteral("随机过程那一章是不是历年必考？"));
    // The pattern matches any text with at least one character, so this counts the posts that have
    // a teacher's reply: two.
    QCOMPARE(column(posts, "teacherReply").filter(QRegularExpression(QStringLiteral("."))).size(), 2);
    // Other students appear by name and masked phone, never by their phone.
    QCOMPARE(textOf(posts.front(), "displayName"), QStringLiteral("孙婉清"));
    QCOMPARE(textOf(posts.front(), "phoneMask"), QStringLiteral("138****0006"));
    // Searches the whole answer and not just the posts, so the full phone would be found in
    // whichever field it turned up.
    QVERIFY(first.dump().find("13800000006") == std::string::npos);
    QCOMPARE(column(first.at("notes"), "positionMs"), QStringList({"10000", "120000"}));
    // The post holding a QQ number waits for moderation: only its author sees it.
    const QString held = QStringLiteral("整理了全套笔记，需要的加 QQ 12345678");
    QVERIFY(!column(posts, "content").contains(held));
    // The same lesson asked for by the author of the held post, who gets it in front, marked as
    // pending.
    const Json authors = interactions("13800000005", "C27-COMM-L01");
    QCOMPARE(textOf(authors.at("discussions").front(), "content"), held);
    QCOMPARE(textOf(authors.at("discussions").front(), "status"), QStringLiteral("pending"));
}

// A lesson with 5,000 discussions lists the newest 200, and the student's own notes and
// rating come with them.
void TstServerInteractions::crowdedLessonListsTheNewestAndTheStudentsOwn()
{
    const char *me = "13800000004";
    const char *lesson = "C27-COMM-L09";
    // Both writes come before the listing, so it has to bring them along next to the 5,000 seeded
    // discussions.
    QVERIFY(isTrue(call(me, "saveLessonNote", {{"lessonId", lesson}, {"positionMs", 3000}, {"content", "我的笔记"}}),
                   "success"));
    QVERIFY(isTrue(call(me, "rateLesson", {{"lessonId", lesson}, {"score", 4}}), "success"));

    const PostedAnswer answer = send(me, "listLessonInteractions", {{"lessonId", lesson}});
    const Json &posts = answer.json.at("discussions");
    // The newest 200 of 5,000 run from #5000 down to #4801 (5000 - 199). The space after the
    // number in the checks below keeps a longer number from matching.
    QCOMPARE(posts.size(), size_t(200));
    QVERIFY(textOf(posts.front(), "content").startsWith(QStringLiteral("#5000 ")));
    QVERIFY(textOf(posts.back(), "content").startsWith(QStringLiteral("#4801 ")));
    QCOMPARE(column(answer.json.at("notes"), "content"), QStringList{QStringLiteral("我的笔记")});
    QCOMPARE(answer.json.at("rating"), Json({{"score", 4}}));
    // Holds the raw answer under 262,144 bytes, so that a crowded lesson stays cheap to open. New
    // fields on each post count 200 times towards this.
    QVERIFY2(answer.body.size() < 256 * 1024, qPrintable(QString::number(answer.body.size())));
}

// Walks one student through each kind of item on a single lesson: danmaku, a discussion, notes, a
// rating and a bookmark. The writes check their own answers, and the listing near the end shows
// what they left together. The final comparisons are on complete lists, so another test writing on
// this lesson as the same account, or publicly as anyone, would break them.
void TstServerInteractions::studentRound()
{
    // 赵一诺 on a lesson nobody else writes on in these tests.
    const char *me = "13800000004";
    const char *lesson = "C27-COMM-L05";
    // The blanks around the text are dropped on the way in: the listing below expects it without
    // them.
    QCOMPARE(textOf(call(me, "sendDanmaku", {{"lessonId", lesson}, {"positionMs", 5000},
                                             {"content", " 第一条 "}, {"mode", "scroll"}}),
                    "status"),
             QStringLiteral("approved"));
    QCOMPARE(textOf(call(me, "sendDanmaku", {{"lessonId", lesson}, {"positionMs", 6000},
                                             {"content", "加V看答案 www.example.com"}, {"mode", "scroll"}}),
                    "status"),
             QStringLiteral("pending"));

    // The author is the account under its own name, whatever the request claims.
    const Json posted = call(me, "saveLessonDiscussion", {{"lessonId", lesson}, {"type", "question"},
                                                         {"content", "<img src=x>为什么？"},
                                                         {"displayName", "任课老师"}});
    QCOMPARE(textOf(posted.at("discussion"), "displayName"), QStringLiteral("赵一诺"));
    QCOMPARE(textOf(posted.at("discussion"), "phoneMask"), QStringLiteral("138****0004"));

    // Saving without a noteId creates a note and answers with its id. Saving again with that id
    // must answer the same id, and the listing then holds one note with the second text, which
    // shows the note was changed in place.
    const QString noteId = textOf(call(me, "saveLessonNote", {{"lessonId", lesson}, {"positionMs", 9000},
                                                             {"content", "草稿"}}),
                                  "noteId");
    QVERIFY(!noteId.isEmpty());
    QCOMPARE(textOf(call(me, "saveLessonNote", {{"lessonId", lesson}, {"positionMs", 9000},
                                               {"content", "定稿"}, {"noteId", toStdString(noteId)}}),
                    "noteId"),
             noteId);
    const QString doomedId = textOf(call(me, "saveLessonNote", {{"lessonId", lesson}, {"positionMs", 1000},
                                                               {"content", "待删除"}}),
                                    "noteId");
    QVERIFY(isTrue(call(me, "deleteLessonNote", {{"noteId", toStdString(doomedId)}}), "success"));
    // Deleting twice is not a silent success: the second call gets the same code as a note that
    // belongs to someone else.
    QCOMPARE(textOf(call(me, "deleteLessonNote", {{"noteId", toStdString(doomedId)}}), "code"),
             QStringLiteral("NOTE_NOT_FOUND"));

    QVERIFY(isTrue(call(me, "rateLesson", {{"lessonId", lesson}, {"score", 3}, {"feedback", ""},
                                          {"tags", Json::array()}}),
                   "success"));
    // A second rating replaces the first, so the listing shows 5 and not 3 or an average.
    call(me, "rateLesson", {{"lessonId", lesson}, {"score", 5}, {"feedback", ""}, {"tags", Json::array()}});

    const QString snapshotId = textOf(call(me, "captureLessonSnapshot",
                                           {{"lessonId", lesson}, {"positionMs", 42'000},
                                            {"durationMs", 207'000}, {"title", "截图标记"}, {"note", ""}}),
                                      "snapshotId");
    QVERIFY(isTrue(call(me, "updateLessonSnapshot", {{"snapshotId", toStdString(snapshotId)},
                                                    {"title", "截图标记"}, {"note", "调幅公式"}}),
                   "success"));

    const Json listed = interactions(me, lesson);
    // Only the approved danmaku is listed; the pending one is missing even for its author. The
    // discussion below comes back with its markup unchanged, as plain text for the client to show.
    QCOMPARE(column(listed.at("danmaku"), "content"), QStringList{QStringLiteral("第一条")});
    QCOMPARE(column(listed.at("discussions"), "content"), QStringList{QStringLiteral("<img src=x>为什么？")});
    QCOMPARE(column(listed.at("notes"), "content"), QStringList{QStringLiteral("定稿")});
    QCOMPARE(listed.at("rating"), Json({{"score", 5}}));
    QCOMPARE(column(listed.at("snapshots"), "note"), QStringList{QStringLiteral("调幅公式")});

    // The archive holds the bookmark with its lesson, and only the account's own.
    const Json archive = call(me, "listLessonSnapshots");
    // The archive calls the key "id", whereas the answer to the capture calls it "snapshotId";
    // both carry the same value.
    QCOMPARE(column(archive.at("snapshots"), "id"), QStringList{snapshotId});
    const Json &item = archive.at("snapshots").front();
    QCOMPARE(textOf(item, "lessonTitle"), QStringLiteral("2.1 幅度调制与解调"));
    QCOMPARE(textOf(item, "courseId"), QStringLiteral("C27-COMM"));
    QCOMPARE(textOf(item, "positionMs"), QStringLiteral("42000"));
    QVERIFY(isTrue(call(me, "deleteLessonSnapshot", {{"snapshotId", toStdString(snapshotId)}}), "success"));
    QCOMPARE(call(me, "listLessonSnapshots").at("snapshots").size(), size_t(0));
}

// Danmaku, discussions and questions are held alike; a held discussion is listed to its
// author alone, a held danmaku to nobody.
void TstServerInteractions::publicPostsAreModerated_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("type"); // of a discussion; "" for a danmaku
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("held");

    // Content is read as UTF-8, since most of it is Chinese, while action and type are plain
    // ASCII.
    const auto row = [](const char *name, const char *action, const char *type, const char *content, bool held) {
        QTest::newRow(name) << QByteArray(action) << QString::fromLatin1(type) << QString::fromUtf8(content) << held;
    };
    row("question", "saveLessonDiscussion", "question", "这里为什么是 2 倍带宽？", false);
    // The held cases from here on disguise what they contain: spaces within the digits, full-width
    // dots in the link, a zero-width space (U+200B) or soft hyphens (U+00AD) inside the word. A
    // search for the unbroken text would miss them. The four discussions and the one from
    // studentRound() use up the five a minute allows this account, so another discussion case
    // would need advanceClock() first.
    row("question with a mobile number", "saveLessonDiscussion", "question", "老师能加我 138 0013 8000 吗", true);
    row("comment with a full-width link", "saveLessonDiscussion", "comment", "笔记在 www．example．com", true);
    row("comment with a held word", "saveLessonDiscussion", "comment", "有人代\u200B考吗", true);
    row("danmaku", "sendDanmaku", "", "讲得真好", false);
    row("danmaku with a held word", "sendDanmaku", "", "加\u00AD微\u00AD信", true);
}

// Posts as one student, then looks at the lesson both as another student and as the author. Being
// held is not an error: the answer is a success whose status says pending. Items stay on the
// lesson from case to case and are looked up by their text, so each case needs content of its own.
void TstServerInteractions::publicPostsAreModerated()
{
    QFETCH(QByteArray, action);
    QFETCH(QString, type);
    QFETCH(QString, content);
    QFETCH(bool, held);
    const char *author = "13800000004";
    const char *lesson = "C27-COMM-L04";
    Json data = {{"lessonId", lesson}, {"positionMs", 1000}, {"content", toStdString(content)}};
    if (!type.isEmpty())
        data["type"] = toStdString(type);
    const Json answer = call(author, action.constData(), data);
    QVERIFY2(isTrue(answer, "success"), answer.dump().c_str());
    QCOMPARE(textOf(answer, "status"), held ? QStringLiteral("pending") : QStringLiteral("approved"));

    // An empty type stands for a danmaku, which also decides the list to look in.
    const char *list = type.isEmpty() ? "danmaku" : "discussions";
    QCOMPARE(column(interactions("13800000001", lesson).at(list), "content").contains(content), !held);
    // For the author a held discussion is listed (type is set), a held danmaku is not (not
    // approved, type empty), and approved posts are listed in both cases.
    QCOMPARE(column(interactions(author, lesson).at(list), "content").contains(content),
             !held || !type.isEmpty());
}

void TstServerInteractions::onlyTheOwnerChangesAnItem_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QByteArray>("data"); // "$note" and "$snapshot" name 陈思远's items
    QTest::addColumn<QString>("code");

    // The data stays text here because the ids are known only at run time;
    // onlyTheOwnerChangesAnItem() puts them in and parses the result.
    const auto row = [](const char *name, const char *action, const char *data, const char *code) {
        QTest::newRow(name) << QByteArray(action) << QByteArray(data) << QString::fromLatin1(code);
    };
    row("edit another's note", "saveLessonNote",
        R"({"lessonId":"C27-COMM-L01","positionMs":1,"content":"改","noteId":"$note"})", "NOTE_NOT_FOUND");
    row("delete another's note", "deleteLessonNote", R"({"noteId":"$note"})", "NOTE_NOT_FOUND");
    row("edit another's bookmark", "updateLessonSnapshot",
        R"({"snapshotId":"$snapshot","title":"截图标记","note":"改"})", "SNAPSHOT_NOT_FOUND");
    row("delete another's bookmark", "deleteLessonSnapshot", R"({"snapshotId":"$snapshot"})",
        "SNAPSHOT_NOT_FOUND");
    // Here the request names the owner's phone with the other student's session. send() leaves a
    // phone that is already present alone, so the mismatch reaches the server.
    row("act with another's phone", "deleteLessonNote", R"({"phone":"13800000001","noteId":"$note"})",
        "PHONE_MISMATCH");
}

// Takes a picture of the owner's lesson and archive, lets another student try one change with the
// owner's real ids, and compares both again. The code alone would not show that nothing was
// written. An item of someone else is answered as not found, just like one that does not exist.
void TstServerInteractions::onlyTheOwnerChangesAnItem()
{
    QFETCH(QByteArray, action);
    QFETCH(QByteArray, data);
    QFETCH(QString, code);

    const char *owner = "13800000001";
    const Json before = interactions(owner, "C27-COMM-L01");
    const Json archiveBefore = call(owner, "listLessonSnapshots");
    const QString noteId = textOf(before.at("notes").front(), "id");
    const QString snapshotId = textOf(archiveBefore.at("snapshots").front(), "id");
    QString request = QString::fromUtf8(data);
    request.replace(QStringLiteral("$note"), noteId).replace(QStringLiteral("$snapshot"), snapshotId);

    // 赵一诺 holds the same course but owns none of these.
    QCOMPARE(textOf(call("13800000004", action.constData(), Json::parse(request.toStdString())), "code"),
             code);
    QCOMPARE(interactions(owner, "C27-COMM-L01").dump(), before.dump());
    QCOMPARE(call(owner, "listLessonSnapshots").dump(), archiveBefore.dump());
}

void TstServerInteractions::limits_data()
{
    QTest::addColumn<QByteArray>("phone");
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QByteArray>("data"); // added to {lessonId: C27-COMM-L10, positionMs: 1000}
    QTest::addColumn<QString>("code");    // empty: accepted

    // Most cases run as the one account that may write on the lesson; the entitlement cases at the
    // end name another phone. The data is carried as JSON text and parsed again in limits().
    const auto row = [](const char *name, const char *action, const Json &data, const char *code,
                        const char *phone = "13800000004") {
        QTest::newRow(name) << QByteArray(phone) << QByteArray(action)
                            << QByteArray::fromStdString(data.dump()) << QString::fromLatin1(code);
    };
    row("danmaku of blanks", "sendDanmaku", {{"content", "   "}}, "EMPTY_CONTENT");
    row("danmaku of 100", "sendDanmaku", {{"content", repeated(100, "字")}}, "");
    // This character takes two UTF-16 units, so the text is 200 units long and still accepted: the
    // limit counts characters, not units. Counting with QString::size() would refuse it.
    row("danmaku of 100 beyond the basic plane", "sendDanmaku", {{"content", repeated(100, "😀")}}, "");
    row("danmaku of 101", "sendDanmaku", {{"content", repeated(101, "字")}}, "CONTENT_TOO_LONG");
    row("danmaku at a negative position", "sendDanmaku", {{"content", "好"}, {"positionMs", -1}},
        "INVALID_POSITION");
    // A number written as text is refused and not converted, for positions here and for scores
    // further down.
    row("danmaku at a position in text", "sendDanmaku", {{"content", "好"}, {"positionMs", "1000"}},
        "INVALID_POSITION");
    row("empty note", "saveLessonNote", {{"content", ""}}, "EMPTY_CONTENT");
    row("note of 500", "saveLessonNote", {{"content", repeated(500, "记")}}, "");
    row("note of 501", "saveLessonNote", {{"content", repeated(501, "记")}}, "CONTENT_TOO_LONG");
    row("bookmark note of 200", "captureLessonSnapshot", {{"title", "截图标记"}, {"note", repeated(200, "注")}}, "");
    row("bookmark note of 201", "captureLessonSnapshot", {{"title", "截图标记"}, {"note", repeated(201, "注")}},
        "CONTENT_TOO_LONG");
    row("empty discussion", "saveLessonDiscussion", {{"type", "comment"}, {"content", " "}}, "EMPTY_CONTENT");
    row("discussion of 1000", "saveLessonDiscussion", {{"type", "comment"}, {"content", repeated(1000, "论")}}, "");
    row("discussion of 1001", "saveLessonDiscussion", {{"type", "comment"}, {"content", repeated(1001, "论")}},
        "CONTENT_TOO_LONG");
    row("discussion of another type", "saveLessonDiscussion", {{"type", "answer"}, {"content", "好"}},
        "INVALID_TYPE");
    row("score 1", "rateLesson", {{"score", 1}}, "");
    row("score 5", "rateLesson", {{"score", 5}}, "");
    row("score 0", "rateLesson", {{"score", 0}}, "INVALID_SCORE");
    row("score 6", "rateLesson", {{"score", 6}}, "INVALID_SCORE");
    // Scores are whole numbers from 1 to 5; a fraction within the range is refused and not
    // rounded.
    row("score 3.5", "rateLesson", {{"score", 3.5}}, "INVALID_SCORE");
    row("score in text", "rateLesson", {{"score", "5"}}, "INVALID_SCORE");
    row("unknown lesson", "listLessonInteractions", {{"lessonId", "C27-COMM-L99"}}, "LESSON_NOT_FOUND");
    // An unpublished lesson gets the same answer as an unknown one, so the code does not tell a
    // student that it exists.
    row("unpublished lesson", "sendDanmaku", {{"lessonId", "C27-COMM-L07"}, {"content", "好"}},
        "LESSON_NOT_FOUND");
    row("course not held", "saveLessonNote", {{"lessonId", "C27-CTRL-L01"}, {"content", "好"}},
        "LESSON_NOT_ENTITLED", "13800000001");
    row("entitlement ended", "listLessonInteractions", {{"lessonId", "C27-MATH-L01"}},
        "LESSON_NOT_ENTITLED", "13800000003");
    row("another's phone", "listLessonInteractions", {{"phone", "13800000001"}}, "PHONE_MISMATCH");
    // The empty token is kept by send(), which fills in a token only when the key is absent.
    row("no session", "listLessonInteractions", {{"sessionToken", ""}}, "SESSION_REQUIRED");
}

void TstServerInteractions::limits()
{
    QFETCH(QByteArray, phone);
    QFETCH(QByteArray, action);
    QFETCH(QByteArray, data);
    QFETCH(QString, code);

    advanceClock(61'000); // each case with a fresh minute's budget
    Json request = {{"lessonId", "C27-COMM-L10"}, {"positionMs", 1000}};
    // The case's own values win over the defaults, which is how a case sets another lesson or a
    // position of -1.
    request.update(Json::parse(data.toStdString()));
    const Json answer = call(phone.constData(), action.constData(), request);
    if (code.isEmpty())
        QVERIFY2(isTrue(answer, "success"), answer.dump().c_str());
    else
        QCOMPARE(textOf(answer, "code"), code);
}

// Each write action of a student is refused for the rest of the minute once it has been
// done as often as a minute allows, with a message saying when to try again, whatever the
// outcome of the writes counted (a note already deleted, an allowance used up).
void TstServerInteractions::writesAreRateLimited_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QByteArray>("data"); // added to {lessonId: C27-MATH-L02, positionMs: 1000};
                                          // "$note", "$snapshot" and "$n" replaced
    QTest::addColumn<int>("perMinute");
    QTest::addColumn<QString>("doing");

    // The last column is the start of the refusal message. Creating, editing and deleting a note
    // share one wording, and so do the bookmark actions.
    const auto row = [](const char *name, const char *action, const Json &data, int perMinute, const char *doing) {
        QTest::newRow(name) << QByteArray(action) << QByteArray::fromStdString(data.dump()) << perMinute
                            << QString::fromUtf8(doing);
    };
    row("danmaku", "sendDanmaku", {{"content", "好"}}, 10, "发弹幕");
    row("discussion", "saveLessonDiscussion", {{"type", "comment"}, {"content", "好"}}, 5, "发布讨论和提问");
    row("new note", "saveLessonNote", {{"content", "记"}}, 30, "保存笔记");
    row("edited note", "saveLessonNote", {{"content", "改"}, {"noteId", "$note"}}, 30, "保存笔记");
    row("deleted note", "deleteLessonNote", {{"noteId", "$note"}}, 30, "保存笔记");
    row("bookmark", "captureLessonSnapshot", {{"title", "截图标记"}, {"note", ""}}, 30, "保存截图标记");
    row("edited bookmark", "updateLessonSnapshot", {{"snapshotId", "$snapshot"}, {"title", "截图标记"}, {"note", "改"}},
        30, "保存截图标记");
    row("deleted bookmark", "deleteLessonSnapshot", {{"snapshotId", "$snapshot"}}, 30, "保存截图标记");
    row("rating", "rateLesson", {{"score", 4}}, 30, "评分");
    // "$n" becomes a different text for each write, so each one carries a request id of its own
    // and is not a repeat of the one before.
    row("local capture", "createLessonCapture", {{"captureRequestId", "local_$n"}, {"localCapture", true}}, 10, "截图");
}

// Uses up a minute's budget with one action, checks that the next write is refused, then moves the
// clock and checks that writing works again. Only the code RATE_LIMITED matters in the loop: when
// deleting a note, for instance, the first write succeeds and the following ones fail because the
// note is gone, yet they all count.
void TstServerInteractions::writesAreRateLimited()
{
    QFETCH(QByteArray, action);
    QFETCH(QByteArray, data);
    QFETCH(int, perMinute);
    QFETCH(QString, doing);
    const char *me = "13800000004";
    const char *lesson = "C27-MATH-L02";
    // Made before the minute counted.
    const QString noteId = textOf(call(me, "saveLessonNote", {{"lessonId", lesson}, {"positionMs", 1}, {"content", "记"}}),
                                  "noteId");
    const QString snapshotId = textOf(call(me, "captureLessonSnapshot", {{"lessonId", lesson}, {"positionMs", 1}}),
                                      "snapshotId");
    // Leaves the minute in which the note and the bookmark were made, since those two writes would
    // otherwise take from the budget being measured.
    advanceClock(61'000);

    const auto write = [&](int n) {
        QString text = QString::fromUtf8(data);
        // "$note" has to be replaced before "$n", which is its beginning: the other way round
        // "$note" would turn into the case name and number followed by "ote". The case name in the
        // replacement keeps ids apart between cases.
        text.replace(QStringLiteral("$note"), noteId)
            .replace(QStringLiteral("$snapshot"), snapshotId)
            .replace(QStringLiteral("$n"), QStringLiteral("%1_%2").arg(QTest::currentDataTag()).arg(n));
        Json request = {{"lessonId", lesson}, {"positionMs", 1000}};
        request.update(Json::parse(text.toStdString()));
        return send(me, action.constData(), request);
    };
    // The writes 0 to perMinute - 1 must pass and the one numbered perMinute is the first too
    // many: for danmaku, ten pass and the eleventh is refused.
    for (int n = 0; n < perMinute; ++n) {
        const Json answer = write(n).json;
        QVERIFY2(textOf(answer, "code") != QStringLiteral("RATE_LIMITED"), answer.dump().c_str());
    }
    const PostedAnswer refused = write(perMinute);
    QCOMPARE(refused.httpStatus, 429);
    QCOMPARE(textOf(refused.json, "code"), QStringLiteral("RATE_LIMITED"));
    QCOMPARE(textOf(refused.json, "msg"), doing + QStringLiteral("太频繁，请 1 分钟后再试"));

    // A full minute later the budget is available again; the number passed on is new, so this is
    // no repeat of the refused write.
    advanceClock(60'000);
    QVERIFY(textOf(write(perMinute + 1).json, "code") != QStringLiteral("RATE_LIMITED"));
}

// Past a day's discussions (five a minute for twelve minutes) the wait is told in hours.
void TstServerInteractions::dailyLimitTellsTheWaitInHours()
{
    // This account has sent no discussions in the tests above, whereas 13800000004 has, and those
    // would take from its day. The sixty posts also stay below the 100 discussions a lesson keeps
    // of one account, so the refusal can only come from the rate.
    const char *me = "13800000001";
    const Json post = {{"lessonId", "C27-MATH-L02"}, {"type", "question"}, {"content", "问"}};
    for (int minute = 0; minute < 12; ++minute) {
        for (int n = 0; n < 5; ++n)
            QVERIFY(isTrue(call(me, "saveLessonDiscussion", post), "success"));
        // Also runs after the last round, so the post that follows has a fresh minute and is
        // refused for the day alone. The twelve moves add up to 732 seconds, a little over twelve
        // minutes, and the wait is still told as 24 hours.
        advanceClock(61'000);
    }
    const Json refused = call(me, "saveLessonDiscussion", post);
    QCOMPARE(textOf(refused, "code"), QStringLiteral("RATE_LIMITED"));
    QCOMPARE(textOf(refused, "msg"), QStringLiteral("发布讨论和提问太频繁，请 24 小时后再试"));
    // Other kinds of writes have budgets of their own.
    QVERIFY(isTrue(call(me, "sendDanmaku", {{"lessonId", "C27-MATH-L02"}, {"positionMs", 1}, {"content", "好"}}),
                   "success"));
}

// An account keeps only so many of its items on one lesson; its list still carries all of
// them. Filled up directly in the database, since the rates would take days.
void TstServerInteractions::lessonKeepsSoManyOfAnAccount_data()
{
    QTest::addColumn<QString>("fill"); // inserts (count) rows for (account) on (lesson)
    QTest::addColumn<int>("kept");
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("listed"); // the public lists are capped at 200

    // Counts from 1 to the first bound value, giving one row per number for the INSERT that
    // follows. The placeholders are therefore bound in the order count, account, lesson. The
    // number also makes each id unique and serves as the creation time, milliseconds after the
    // start of 1970, so the filled rows are older than anything posted through the server.
    const QString rows = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ");
    QTest::newRow("danmaku")
        << rows + "INSERT INTO lesson_danmaku (danmaku_id, account_ref, lesson_ref, position_ms, content, mode,"
                  " status, created_at_ms) SELECT 'fill-dm' || i, ?, ?, i, '满', 'scroll', 'approved', i FROM n"
        << 500 << QByteArray("sendDanmaku") << QByteArray(R"({"content":"好"})")
        << QStringLiteral("你在本课节发的弹幕已达 500 条上限") << QByteArray("danmaku") << 200;
    QTest::newRow("discussions")
        << rows + "INSERT INTO lesson_discussions (discussion_id, account_ref, lesson_ref, type, content,"
                  " created_at_ms) SELECT 'fill-ds' || i, ?, ?, 'comment', '满', i FROM n"
        << 100 << QByteArray("saveLessonDiscussion") << QByteArray(R"({"type":"comment","content":"好"})")
        << QStringLiteral("你在本课节发布的讨论和提问已达 100 条上限") << QByteArray("discussions") << 100;
    QTest::newRow("notes")
        << rows + "INSERT INTO lesson_notes (note_id, account_ref, lesson_ref, position_ms, content,"
                  " created_at_ms, updated_at_ms) SELECT 'fill-nt' || i, ?, ?, i, '满', i, i FROM n"
        << 500 << QByteArray("saveLessonNote") << QByteArray(R"({"content":"记"})")
        << QStringLiteral("本课节的笔记已达 500 条上限，请先删除不需要的笔记") << QByteArray("notes") << 500;
    QTest::newRow("bookmarks")
        << rows + "INSERT INTO lesson_snapshots (snapshot_id, account_ref, lesson_ref, position_ms, title,"
                  " created_at_ms) SELECT 'fill-sn' || i, ?, ?, i, '截图标记', i FROM n"
        << 300 << QByteArray("captureLessonSnapshot") << QByteArray(R"({"title":"截图标记","note":""})")
        << QStringLiteral("本课节的截图标记已达 300 条上限，请先删除不需要的截图标记") << QByteArray("snapshots") << 300;
}

// Fills the lesson to one below the limit, then writes twice through the server: the first write
// takes the last place, the second is refused. For notes that is 499 rows, the 500th accepted and
// the next refused. No other test here may write on this lesson as this account, or the count
// would be off.
void TstServerInteractions::lessonKeepsSoManyOfAnAccount()
{
    QFETCH(QString, fill);
    QFETCH(int, kept);
    QFETCH(QByteArray, action);
    QFETCH(QByteArray, data);
    QFETCH(QString, msg);
    QFETCH(QByteArray, list);
    QFETCH(int, listed);
    const char *me = "13800000004";
    const char *lesson = "C27-MATH-L03";
    const TestDatabase &database = m_server.database();
    // Rows refer to accounts and lessons by their internal ids, not by phone or lesson code, so
    // both are looked up first.
    const QString accountRef = database.columnOne("SELECT id FROM accounts WHERE phone = ?", {me}).value(0);
    const QString lessonRef = database.columnOne("SELECT id FROM lessons WHERE lesson_id = ?", {lesson}).value(0);
    // Used here to run an INSERT; it gives no rows, so the result is ignored.
    database.columnOne(fill, {kept - 1, accountRef, lessonRef});
    // Starts a fresh minute, so that the two writes cannot be refused as too frequent instead of
    // too many.
    advanceClock(61'000);

    Json request = Json::parse(data.toStdString());
    request["lessonId"] = lesson;
    request["positionMs"] = 1000;
    QVERIFY(isTrue(call(me, action.constData(), request), "success"));
    const Json refused = call(me, action.constData(), request);
    QCOMPARE(textOf(refused, "code"), QStringLiteral("LIMIT_REACHED"));
    QCOMPARE(textOf(refused, "msg"), msg);
    // The refused write added nothing, and the list has the size expected for its kind: 200 for
    // danmaku, the full number for the others.
    QCOMPARE(interactions(me, lesson).at(list.constData()).size(), size_t(listed));
}

QTEST_GUILESS_MAIN(TstServerInteractions)
#include "tst_server_interactions.moc"
