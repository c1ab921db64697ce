/*
 * Checks the list of saved lesson marks against a scripted backend: how an item's JSON becomes
 * texts, how items are grouped and sorted, and what loading, opening and deleting do. The fixture
 * rebuilds backend, message bar and catalogue before a test, and creates the archive on first use
 * so that a test can still change the sign-in state or script answers first. Two string lists
 * record what reached the outside: open callbacks and message bar texts. A typical test scripts
 * answers by action name, awaits the archive's coroutine, then compares rows, records and the
 * requests sent.
 */
#include "backend/account_summary.h"
#include "catalogue/catalogue_store.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "interactions/learning_archive.h"
#include "support/async_test.h"
#include "support/fake_transport.h"

#include <QDateTime>
#include <QtTest>

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

// createdAt of a local time, so that the shown date does not depend on the machine's zone.
qint64 localMs(int month, int day, int hour, int minute)
{
    // Without a time zone argument QDateTime takes date and time as local. The milliseconds for
    // 03-07 09:05 therefore print as 03-07 09:05 again wherever the test runs.
    return QDateTime(QDate(2025, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
}

// Flattens a list to "group|id" strings, so that one comparison covers grouping, order and
// identity. An item with an empty id still gives a row, such as "甲|".
QStringList shownRows(const QList<ArchiveItem> &items)
{
    QStringList rows;
    for (const ArchiveItem &item : items)
        rows.append(item.groupTitle() + QLatin1Char('|') + item.id);
    return rows;
}

} // namespace

class LearningArchiveTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void itemTexts_data();
    void itemTexts();
    void groupsFollowTheNewestItemOfEachLesson();

    void load_data();
    void load();
    void newerLoadWins();
    void openItem_data();
    void openItem();
    void deleteItem_data();
    void deleteItem();
    void deletingTheLastItemShowsTheEmptyText();

private:
    // Builds the archive on first use and returns the same one until cleanup() deletes it. A test
    // that must change the account before the archive exists has to do so before its first call
    // here.
    LearningArchive &archive()
    {
        // The QPointer turns null when the archive is deleted, so the next test gets a fresh one
        // wired to the backend that init() has just made.
        if (!m_archive) {
            LearningArchive::Dependencies deps{m_backend->client, m_account, *m_catalogue, *m_messages, m_dialogs,
                                               [this](const QString &course, const QString &lesson, qint64 at) {
                                                   // The two callbacks write to the same list, and the
                                                   // leading word tells which one ran. Course and
                                                   // lesson are filled in by one arg() call, so a
                                                   // percent sign in the course id could not be taken
                                                   // for a placeholder.
                                                   m_opened.append(QStringLiteral("study %1 %2 %3").arg(course, lesson).arg(at));
                                               },
                                               [this](const QString &lesson, qint64 at, const QString &job) {
                                                   // A capture is opened without its course id. An
                                                   // empty job id leaves a trailing space, as in
                                                   // "capture L2 0 ", which the expected text in
                                                   // openItem_data() includes.
                                                   m_opened.append(QStringLiteral("capture %1 %2 %3").arg(lesson).arg(at).arg(job));
                                               }};
            m_archive = new LearningArchive(std::move(deps));
        }
        return *m_archive;
    }
    // Takes the text of a JSON array, wraps it in a successful bookmark reply and loads it. The
    // capture list is answered as empty, so the rows come from that one array, including an entry
    // that carries a captureJobId.
    void loadItems(const char *snapshots)
    {
        transport().answer(QStringLiteral("listLessonSnapshots"),
                           parse((std::string(R"({"success":true,"snapshots":)") + snapshots + "}").c_str()));
        transport().answer(QStringLiteral("listLessonCaptures"), parse(R"({"success":true,"snapshots":[]})"));
        awaitTask(archive().loadArchive());
    }
    FakeTransport &transport() { return *m_backend->transport; }

    // The objects behind unique_ptr are replaced by init() for each test, while the account and
    // the dialogs live as long as the fixture. State left in those two carries over unless it is
    // set again.
    std::unique_ptr<FakeBackend> m_backend;
    AccountSummary m_account;
    std::unique_ptr<MessageBar> m_messages;
    std::unique_ptr<CatalogueStore> m_catalogue;
    DialogService m_dialogs;
    QPointer<LearningArchive> m_archive;
    QStringList m_opened;
    QStringList m_shown;
};

void LearningArchiveTest::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_messages = std::make_unique<MessageBar>();
    // The catalogue is given the backend's client and the message bar, so both have to be made
    // before it.
    m_catalogue = std::make_unique<CatalogueStore>(m_backend->client, *m_messages);
    // The ids matter to openItem(): L9 belongs to C2 alone, while C7 and L7 are absent. That
    // allows a match by course, a match by lesson, and no match.
    m_catalogue->applyCatalogue(parse(R"({"success":true,"courses":[
        {"id":"C1","lessons":[{"id":"L1"},{"id":"L2"}]},{"id":"C2","lessons":[{"id":"L9"}]}]})"));
    m_account.publish({QStringLiteral("陈思远"), QStringLiteral("13800000001"), QStringLiteral("138****0001"),
                       QStringLiteral("DV0000000000000001")});
    m_opened.clear();
    m_shown.clear();
    // The signal also comes when the bar is emptied. Skipping empty texts keeps m_shown a plain
    // list of the messages a student would have seen.
    connect(m_messages.get(), &MessageBar::textChanged, this, [this] {
        if (!m_messages->text().isEmpty())
            m_shown.append(m_messages->text());
    });
}

void LearningArchiveTest::cleanup()
{
    // Runs after a test whether or not it built an archive; deleting a null pointer does nothing.
    // The archive has to go before init() replaces the backend and message bar it was given.
    delete m_archive;
}

void LearningArchiveTest::itemTexts_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("timeCode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("group");
    const QByteArray created = QByteArray::number(localMs(3, 7, 9, 5));
    // 3723000 ms is 3723 s, that is 1 h, 2 min and 3 s. The hour is not padded, and without a note
    // or time the detail is empty.
    QTest::newRow("over an hour") << QByteArray(R"({"positionMs":3723000,"title":"截图标记","lessonTitle":"第一讲"})")
                                  << "1:02:03" << "截图标记" << "" << "第一讲";
    // 65000 ms gives 01:05 with no hour part. The missing title and lesson title fall back to
    // fixed texts, and note and date are joined by " · ".
    QTest::newRow("under an hour, note and time")
        << QByteArray(R"({"positionMs":65000,"note":"重点","createdAt":)" + created + "}") << "01:05" << "画面收藏"
        << "重点 · 03-07 09:05" << "未命名课节";
    // A title that is present but empty is kept, unlike a missing one. The creation time is sent
    // as a text of digits here and must still be read as a number.
    QTest::newRow("empty title stays empty") << QByteArray(R"({"title":"","createdAt":")" + created + "\"}")
                                             << "00:00" << "" << "03-07 09:05" << "未命名课节";
    // A position that is no number counts as 0, a null title as a missing one, and a negative
    // creation time shows no date.
    QTest::newRow("odd values") << QByteArray(R"({"positionMs":"abc","title":null,"createdAt":-5})") << "00:00"
                                << "画面收藏" << "" << "未命名课节";
    // 36000000 ms is 10 hours, so the hour part grows to two digits; the position is again
    // accepted as text.
    QTest::newRow("text position, ten hours") << QByteArray(R"({"positionMs":"36000000"})") << "10:00:00"
                                              << "画面收藏" << "" << "未命名课节";
}

void LearningArchiveTest::itemTexts()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, timeCode);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(QString, group);
    const ArchiveItem parsed = ArchiveItem::fromJson(Json::parse(item.toStdString()));
    QCOMPARE(parsed.timeCode(), timeCode);
    QCOMPARE(parsed.displayTitle(), title);
    QCOMPARE(parsed.detail(), detail);
    QCOMPARE(parsed.groupTitle(), group);
}

// 甲 comes first because its newest item (400) beats 乙 (300) and the unnamed lesson (200), although
// 甲 also holds older items. Within 甲 the order is 400, 100, then the item without a time.
void LearningArchiveTest::groupsFollowTheNewestItemOfEachLesson()
{
    QList<ArchiveItem> items;
    for (const char *text : {R"({"id":"a1","lessonTitle":"甲","createdAt":100})",
                             R"({"id":"b1","lessonTitle":"乙","createdAt":300})",
                             R"({"id":"a2","lessonTitle":"甲","createdAt":400})",
                             R"({"id":"x","createdAt":200})", R"({"id":"a0","lessonTitle":"甲"})"})
        items.append(ArchiveItem::fromJson(parse(text)));
    QCOMPARE(shownRows(arrangeArchive(items)),
             (QStringList{"甲|a2", "甲|a1", "甲|a0", "乙|b1", "未命名课节|x"}));
}

void LearningArchiveTest::load_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QByteArray>("bookmarks");
    QTest::addColumn<QByteArray>("captures");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("message");
    // The bare 3 between the two entries is not an object; no expected row stems from it, so one
    // bad entry must not spoil the rest of the list.
    const QByteArray two = R"({"success":true,"snapshots":[{"id":"s1","lessonTitle":"甲","createdAt":100},3,
                                                            {"id":"s2","lessonTitle":"乙","createdAt":300}]})";
    // The capture reply says success false but still carries a list, and that list is used. j1 at
    // 200 sorts before s1 at 100, yet 乙 with 300 stays on top.
    QTest::newRow("with captures")
        << true << two
        << QByteArray(R"({"success":false,"snapshots":[{"id":"j1","lessonTitle":"甲","captureJobId":"j1","createdAt":200}]})")
        << QStringList{"乙|s2", "甲|j1", "甲|s1"} << "";
    // A refused capture list costs neither the bookmarks nor a message.
    QTest::newRow("captures refused") << true << two << QByteArray(R"({"success":false,"msg":"无"})")
                                      << QStringList{"乙|s2", "甲|s1"} << "";
    // A text in place of the list, and a reply with no list at all, both read as empty. The load
    // still counts as successful and shows the text for an empty archive.
    QTest::newRow("nothing") << true << QByteArray(R"({"success":true,"snapshots":"none"})")
                             << QByteArray(R"({"success":true})") << QStringList{} << LearningArchive::emptyText;
    QTest::newRow("refused") << true << QByteArray(R"({"success":false,"msg":"会话失效"})") << QByteArray()
                             << QStringList{} << "会话失效";
    QTest::newRow("refused silently") << true << QByteArray(R"({"success":false})") << QByteArray() << QStringList{}
                                      << "学习档案加载失败";
    // With this code the reply's own message 超时 is not shown; a fixed text takes its place. Plain
    // refusals above show the backend's message, or a fallback when there is none.
    QTest::newRow("unreachable") << true << QByteArray(R"({"success":false,"code":"NETWORK_TIMEOUT","msg":"超时"})")
                                 << QByteArray() << QStringList{} << "网络异常，请下拉重试";
    QTest::newRow("signed out") << false << QByteArray() << QByteArray() << QStringList{} << "请先登录后查看学习档案";
}

void LearningArchiveTest::load()
{
    QFETCH(bool, signedIn);
    QFETCH(QByteArray, bookmarks);
    QFETCH(QByteArray, captures);
    QFETCH(QStringList, rows);
    QFETCH(QString, message);
    if (!signedIn)
        m_account.publish({});
    // An empty column means that no answer is scripted for that action.
    if (!bookmarks.isEmpty())
        transport().answer(QStringLiteral("listLessonSnapshots"), Json::parse(bookmarks.toStdString()));
    if (!captures.isEmpty())
        transport().answer(QStringLiteral("listLessonCaptures"), Json::parse(captures.toStdString()));
    // The spy has to exist before the load starts, or the change to loading would be missed. This
    // is also the call that creates the archive, after the account was possibly cleared.
    QSignalSpy states(&archive(), &LearningArchive::stateChanged);
    awaitTask(archive().loadArchive());
    QCOMPARE(shownRows(archive().itemList()), rows);
    QCOMPARE(archive().message(), message);
    QVERIFY(!archive().loading());
    QCOMPARE(archive().items()->rowCount(), rows.size());
    if (signedIn) {
        QCOMPARE(transport().sentFor(QStringLiteral("listLessonSnapshots")).constFirst()["phone"], "13800000001");
        QCOMPARE(states.size(), 2); // loading, then the outcome
    }
}

// Starts two loads while the first is still waiting for its delayed answer. The queued replies are
// handed out in order, so "old" belongs to the first load and "new" to the second.
void LearningArchiveTest::newerLoadWins()
{
    transport().delay = std::chrono::milliseconds(5);
    transport().enqueue(QStringLiteral("listLessonSnapshots"), parse(R"({"success":true,"snapshots":[{"id":"old"}]})"));
    transport().enqueue(QStringLiteral("listLessonSnapshots"), parse(R"({"success":true,"snapshots":[{"id":"new"}]})"));
    transport().answer(QStringLiteral("listLessonCaptures"), parse(R"({"success":true})"));
    archive().reload();
    awaitTask(archive().loadArchive());
    // Both loads receive their bookmark reply, but one capture answer shows that the outdated load
    // stopped there instead of going on to ask for captures.
    QTRY_COMPARE(transport().answerCount(QStringLiteral("listLessonCaptures")), 1);
    QCOMPARE(transport().answerCount(QStringLiteral("listLessonSnapshots")), 2);
    QCOMPARE(shownRows(archive().itemList()), QStringList{"未命名课节|new"});
}

void LearningArchiveTest::openItem_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("bar");
    // The course id is known, so it is used as it stands, even though L1 is listed under C1 and
    // not C2.
    QTest::newRow("by course") << QByteArray(R"({"courseId":"C2","lessonId":"L1","positionMs":65000})")
                               << "study C2 L1 65000" << "";
    // C7 is unknown, so the course is found through the lesson: L9 leads to C2. The unreadable
    // position becomes 0.
    QTest::newRow("by lesson") << QByteArray(R"({"courseId":"C7","lessonId":"L9","positionMs":"x"})")
                               << "study C2 L9 0" << "";
    QTest::newRow("not entitled") << QByteArray(R"({"courseId":"C7","lessonId":"L7"})") << ""
                                  << "该课程不在当前账号权益内，请先同步课程";
    QTest::newRow("capture") << QByteArray(R"({"courseId":"C1","lessonId":"L2","positionMs":5000,"captureJobId":"J1"})")
                             << "capture L2 5000 J1" << "";
    // The presence of a captureJobId decides the kind: an empty text still makes the item a
    // capture, while null in the next row makes it a bookmark.
    QTest::newRow("capture with an empty job")
        << QByteArray(R"({"courseId":"C1","lessonId":"L2","captureJobId":""})") << "capture L2 0 " << "";
    QTest::newRow("null job is a bookmark") << QByteArray(R"({"courseId":"C1","lessonId":"L2","captureJobId":null})")
                                            << "study C1 L2 0" << "";
}

void LearningArchiveTest::openItem()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, opened);
    QFETCH(QString, bar);
    // Opening is a plain call, so the records can be compared at once without waiting.
    archive().openItem(ArchiveItem::fromJson(Json::parse(item.toStdString())));
    QCOMPARE(m_opened.join(QLatin1Char('/')), opened);
    QCOMPARE(m_shown.join(QLatin1Char('/')), bar);
}

void LearningArchiveTest::deleteItem_data()
{
    // An empty choice means that no dialog may open, and an empty action that no request may be
    // sent.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("bar");
    const QStringList all{"甲|s1", "甲|j1", "甲|s1", "甲|"};
    const QByteArray ok = R"({"success":true})";
    // s1 occurs twice in the loaded list, and deleting row 0 takes both rows away.
    QTest::newRow("bookmark") << 0 << "删除" << ok << "deleteLessonSnapshot" << QStringList{"甲|j1", "甲|"} << "";
    QTest::newRow("capture") << 1 << "删除" << ok << "deleteLessonCapture" << QStringList{"甲|s1", "甲|s1", "甲|"}
                             << "";
    QTest::newRow("cancelled") << 0 << "取消" << QByteArray() << "" << all << "";
    QTest::newRow("refused") << 0 << "删除" << QByteArray(R"({"success":false,"msg":"不存在"})")
                             << "deleteLessonSnapshot" << all << "不存在";
    QTest::newRow("refused silently") << 1 << "删除" << QByteArray(R"({"success":false})") << "deleteLessonCapture"
                                      << all << "删除失败";
    // Row 3 has an empty id. Nothing can be named to the backend, so the call ends without dialog,
    // request or message.
    QTest::newRow("no id") << 3 << "" << QByteArray() << "" << all << "";
}

void LearningArchiveTest::deleteItem()
{
    QFETCH(int, row);
    QFETCH(QString, choice);
    QFETCH(QByteArray, answer);
    QFETCH(QString, action);
    QFETCH(QStringList, rows);
    QFETCH(QString, bar);
    // The times fall from 400 to 100 within one lesson, so the archive keeps the order written
    // here and the row column can be used as an index.
    loadItems(R"([{"id":"s1","lessonTitle":"甲","createdAt":400},{"id":"j1","captureJobId":"J-1","lessonTitle":"甲","createdAt":300},
                  {"id":"s1","lessonTitle":"甲","createdAt":200},{"id":"","lessonTitle":"甲","createdAt":100}])");
    if (!action.isEmpty())
        transport().answer(action, Json::parse(answer.toStdString()));
    // A QCoro task starts running at the call, so the dialog is already open when the next lines
    // look at it. The task stays suspended until a button is chosen.
    QCoro::Task<> deleting = archive().deleteItem(archive().itemList().at(row));
    if (!choice.isEmpty()) {
        QCOMPARE(m_dialogs.title(), QStringLiteral("删除这条收藏？"));
        QCOMPARE(m_dialogs.body(), QStringLiteral("删除后不可恢复，不影响课程与笔记。"));
        m_dialogs.choose(choice);
    } else {
        QVERIFY(!m_dialogs.isOpen());
    }
    awaitTask(std::move(deleting));
    QCOMPARE(shownRows(archive().itemList()), rows);
    QCOMPARE(m_shown.join(QLatin1Char('/')), bar);
    // Both delete actions are added up, so a request sent to the wrong one would be noticed too.
    const int sends = transport().sendCount(QStringLiteral("deleteLessonSnapshot"))
        + transport().sendCount(QStringLiteral("deleteLessonCapture"));
    QCOMPARE(sends, action.isEmpty() ? 0 : 1);
    // A capture is deleted by its captureJobId "J-1", not by the item's own id "j1".
    if (action == QLatin1String("deleteLessonCapture"))
        QCOMPARE(transport().sentFor(action).constFirst()["jobId"], "J-1");
    if (action == QLatin1String("deleteLessonSnapshot")) {
        QCOMPARE(transport().sentFor(action).constFirst()["snapshotId"], "s1");
        QCOMPARE(transport().sentFor(action).constFirst()["phone"], "13800000001");
    }
}

// Removing the last row must bring up the text for an empty archive by itself. The single list
// request counted at the end is the one from loadItems().
void LearningArchiveTest::deletingTheLastItemShowsTheEmptyText()
{
    loadItems(R"([{"id":"s1"}])");
    QCOMPARE(archive().message(), QString());
    transport().answer(QStringLiteral("deleteLessonSnapshot"), parse(R"({"success":true})"));
    QCoro::Task<> deleting = archive().deleteItem(archive().itemList().constFirst());
    m_dialogs.choose(QStringLiteral("删除"));
    awaitTask(std::move(deleting));
    QCOMPARE(archive().items()->rowCount(), 0);
    QCOMPARE(archive().message(), LearningArchive::emptyText);
    QCOMPARE(transport().sendCount(QStringLiteral("listLessonSnapshots")), 1); // no reload
}

// Supplies main() with an event loop but no GUI, which the delayed answers and QTRY macros need.
// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(LearningArchiveTest)
#include "tst_learning_archive.moc"
