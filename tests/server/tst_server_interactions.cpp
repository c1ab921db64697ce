#include "support/server_process.h"

#include <QtTest>

// Lesson interactions as the client meets them over HTTPS on the seeded demo: what each
// lesson lists, a student's whole round of posting and editing, who may change what, and
// the limits every field is held to.
class TstServerInteractions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void demoLessonsListTheirState();
    void studentRound();
    void onlyTheOwnerChangesAnItem_data();
    void onlyTheOwnerChangesAnItem();
    void limits_data();
    void limits();

private:
    // Calls action as the account of phone: its session and its phone unless data names one.
    Json call(const char *phone, const char *action, Json data = Json::object());
    Json interactions(const char *phone, const char *lessonId);

    static constexpr const char *testDevice = "DV00C0FFEE00C0FFEE";
    ServerProcess m_server;
    QHash<QString, QString> m_tokens;
};

namespace {

const QHash<QString, QString> demoPasswords = {
    {QStringLiteral("13800000001"), QStringLiteral("study2027")},
    {QStringLiteral("13800000003"), QStringLiteral("physics2027")},
    {QStringLiteral("13800000004"), QStringLiteral("welcome2027")},
};

// The texts of one key of every element, in order.
QStringList column(const Json &list, const char *key)
{
    QStringList texts;
    for (auto it = list.begin(); it != list.end(); ++it)
        texts.append(textOf(*it, key));
    return texts;
}

std::string repeated(int count, const char *character)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += character;
    return text;
}

} // namespace

void TstServerInteractions::initTestCase()
{
    QVERIFY2(m_server.start({"--seed-demo"}), qPrintable(m_server.errorString()));
}

Json TstServerInteractions::call(const char *phone, const char *action, Json data)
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
    if (!data.contains("sessionToken"))
        data["sessionToken"] = toStdString(m_tokens.value(account));
    if (!data.contains("phone"))
        data["phone"] = phone;
    return m_server.post(data).json;
}

Json TstServerInteractions::interactions(const char *phone, const char *lessonId)
{
    return call(phone, "listLessonInteractions", {{"lessonId", lessonId}});
}

void TstServerInteractions::demoLessonsListTheirState()
{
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
    QCOMPARE(column(posts, "teacherReply").filter(QRegularExpression(QStringLiteral("."))).size(), 2);
    // Other students appear by name and masked phone, never by their phone.
    QCOMPARE(textOf(posts.front(), "displayName"), QStringLiteral("孙婉清"));
    QCOMPARE(textOf(posts.front(), "phoneMask"), QStringLiteral("138****0006"));
    QVERIFY(first.dump().find("13800000006") == std::string::npos);
    QCOMPARE(column(first.at("notes"), "positionMs"), QStringList({"10000", "120000"}));

    const Json crowded = interactions("13800000004", "C27-COMM-L09");
    QCOMPARE(crowded.at("discussions").size(), size_t(5000));
    QVERIFY(textOf(crowded.at("discussions").front(), "content").startsWith(QStringLiteral("#5000 ")));
}

void TstServerInteractions::studentRound()
{
    // 赵一诺 on a lesson nobody else writes on in these tests.
    const char *me = "13800000004";
    const char *lesson = "C27-COMM-L05";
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
    QCOMPARE(textOf(call(me, "deleteLessonNote", {{"noteId", toStdString(doomedId)}}), "code"),
             QStringLiteral("NOTE_NOT_FOUND"));

    QVERIFY(isTrue(call(me, "rateLesson", {{"lessonId", lesson}, {"score", 3}, {"feedback", ""},
                                          {"tags", Json::array()}}),
                   "success"));
    call(me, "rateLesson", {{"lessonId", lesson}, {"score", 5}, {"feedback", ""}, {"tags", Json::array()}});

    const QString snapshotId = textOf(call(me, "captureLessonSnapshot",
                                           {{"lessonId", lesson}, {"positionMs", 42'000},
                                            {"durationMs", 207'000}, {"title", "截图标记"}, {"note", ""}}),
                                      "snapshotId");
    QVERIFY(isTrue(call(me, "updateLessonSnapshot", {{"snapshotId", toStdString(snapshotId)},
                                                    {"title", "截图标记"}, {"note", "调幅公式"}}),
                   "success"));

    const Json listed = interactions(me, lesson);
    QCOMPARE(column(listed.at("danmaku"), "content"), QStringList{QStringLiteral("第一条")});
    QCOMPARE(column(listed.at("discussions"), "content"), QStringList{QStringLiteral("<img src=x>为什么？")});
    QCOMPARE(column(listed.at("notes"), "content"), QStringList{QStringLiteral("定稿")});
    QCOMPARE(listed.at("rating"), Json({{"score", 5}}));
    QCOMPARE(column(listed.at("snapshots"), "note"), QStringList{QStringLiteral("调幅公式")});

    // The archive holds the bookmark with its lesson, and only the account's own.
    const Json archive = call(me, "listLessonSnapshots");
    QCOMPARE(column(archive.at("snapshots"), "id"), QStringList{snapshotId});
    const Json &item = archive.at("snapshots").front();
    QCOMPARE(textOf(item, "lessonTitle"), QStringLiteral("2.1 幅度调制与解调"));
    QCOMPARE(textOf(item, "courseId"), QStringLiteral("C27-COMM"));
    QCOMPARE(textOf(item, "positionMs"), QStringLiteral("42000"));
    QVERIFY(isTrue(call(me, "deleteLessonSnapshot", {{"snapshotId", toStdString(snapshotId)}}), "success"));
    QCOMPARE(call(me, "listLessonSnapshots").at("snapshots").size(), size_t(0));
}

void TstServerInteractions::onlyTheOwnerChangesAnItem_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QByteArray>("data"); // "$note" and "$snapshot" name 陈思远's items
    QTest::addColumn<QString>("code");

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
    row("act with another's phone", "deleteLessonNote", R"({"phone":"13800000001","noteId":"$note"})",
        "PHONE_MISMATCH");
}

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

    const auto row = [](const char *name, const char *action, const Json &data, const char *code,
                        const char *phone = "13800000004") {
        QTest::newRow(name) << QByteArray(phone) << QByteArray(action)
                            << QByteArray::fromStdString(data.dump()) << QString::fromLatin1(code);
    };
    row("danmaku of blanks", "sendDanmaku", {{"content", "   "}}, "EMPTY_CONTENT");
    row("danmaku of 100", "sendDanmaku", {{"content", repeated(100, "字")}}, "");
    row("danmaku of 100 beyond the basic plane", "sendDanmaku", {{"content", repeated(100, "😀")}}, "");
    row("danmaku of 101", "sendDanmaku", {{"content", repeated(101, "字")}}, "CONTENT_TOO_LONG");
    row("danmaku at a negative position", "sendDanmaku", {{"content", "好"}, {"positionMs", -1}},
        "INVALID_POSITION");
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
    row("score 3.5", "rateLesson", {{"score", 3.5}}, "INVALID_SCORE");
    row("score in text", "rateLesson", {{"score", "5"}}, "INVALID_SCORE");
    row("unknown lesson", "listLessonInteractions", {{"lessonId", "C27-COMM-L99"}}, "LESSON_NOT_FOUND");
    row("unpublished lesson", "sendDanmaku", {{"lessonId", "C27-COMM-L07"}, {"content", "好"}},
        "LESSON_NOT_FOUND");
    row("course not held", "saveLessonNote", {{"lessonId", "C27-CTRL-L01"}, {"content", "好"}},
        "LESSON_NOT_ENTITLED", "13800000001");
    row("entitlement ended", "listLessonInteractions", {{"lessonId", "C27-MATH-L01"}},
        "LESSON_NOT_ENTITLED", "13800000003");
    row("another's phone", "listLessonInteractions", {{"phone", "13800000001"}}, "PHONE_MISMATCH");
    row("no session", "listLessonInteractions", {{"sessionToken", ""}}, "SESSION_REQUIRED");
}

void TstServerInteractions::limits()
{
    QFETCH(QByteArray, phone);
    QFETCH(QByteArray, action);
    QFETCH(QByteArray, data);
    QFETCH(QString, code);

    Json request = {{"lessonId", "C27-COMM-L10"}, {"positionMs", 1000}};
    request.update(Json::parse(data.toStdString()));
    const Json answer = call(phone.constData(), action.constData(), request);
    if (code.isEmpty())
        QVERIFY2(isTrue(answer, "success"), answer.dump().c_str());
    else
        QCOMPARE(textOf(answer, "code"), code);
}

QTEST_GUILESS_MAIN(TstServerInteractions)
#include "tst_server_interactions.moc"
