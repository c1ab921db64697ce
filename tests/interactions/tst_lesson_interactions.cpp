/*
 * Tests what a student does around a lesson: danmaku, discussion posts, a rating, and a timeline
 * that merges notes with picture bookmarks. The first group reads backend replies into content and
 * checks defaults, limits and malformed input. The others drive one interactions object through
 * loading, posting, editing and deleting, with scripted replies, a text prompt, a dialog and a
 * settable playhead. A recurring point is that an answer may arrive after the lesson has changed
 * or the object is gone, and must then leave the lists alone. Messages and flashes are recorded
 * from init() on.
 */
#include "backend/account_summary.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "interactions/interactions_content.h"
#include "interactions/lesson_interactions.h"
#include "interactions/lesson_playhead.h"
#include "interactions/text_prompt.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_transport.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

// Carries both a code and a message. The tests expect the screen's own "try later" texts for it,
// so the message in here must not show up in the bar.
const Json transportFailure = parse(R"({"success":false,"code":"NETWORK_UNAVAILABLE","msg":"网络连接失败"})");

// A player whose position and readiness the test sets; seeks are recorded.
class ScriptedPlayhead final : public LessonPlayhead
{
public:
    bool ready = true;
    std::chrono::milliseconds at{0};
    QList<std::chrono::milliseconds> seeks;

    bool isReady() const override { return ready; }
    // Reports 0 while not ready, whatever `at` holds; saveNoteAppendsSorted() relies on this for
    // its note at 00:00.
    std::chrono::milliseconds position() const override { return ready ? at : 0ms; }
    void seekTo(std::chrono::milliseconds position) override { seeks.append(position); }
};

// Turns an entry into "label|text|id", so order, text and identity are compared together. A
// missing id shows as a trailing bar.
QStringList labels(const QList<TimelineEntry> &entries)
{
    QStringList out;
    for (const TimelineEntry &entry : entries)
        out.append(entry.label() + QLatin1Char('|') + entry.text + QLatin1Char('|') + entry.id);
    return out;
}

} // namespace

class LessonInteractionsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // reading an answer
    void rating_data();
    void rating();
    void timelineFromReply();
    void discussionFromReply_data();
    void discussionFromReply();
    void malformedListReadsAsEmpty_data();
    void malformedListReadsAsEmpty();
    void listsKeepTheirFirstEntriesOnly();

    // loading
    void loadAppliesEverythingAndChipTexts();
    void staleLoadIsDropped();
    void failedLoadKeepsLists();
    void anotherLessonEmptiesListsAtOnce();

    // posting
    void postDanmaku_data();
    void postDanmaku();
    void danmakuAfterPageWentAway();
    void postDiscussion_data();
    void postDiscussion();
    void postAfterLessonSwitchIsNotListed();
    void rateClampsAndSendsWithoutWaiting();

    // the timeline
    void saveNoteAppendsSorted();
    void editNoteReplacesInPlace();
    void editBookmarkKeepsEverythingButText();
    void editAndDeleteNeedAnId();
    void editMessages_data();
    void editMessages();
    void deleteRemovesEveryEntryWithTheId();
    void deleteMessages_data();
    void deleteMessages();
    void jumpTo_data();
    void jumpTo();

private:
    // init() already triggers the creation by connecting to a signal. Calling this after a test
    // has deleted the object would quietly build a new one, so danmakuAfterPageWentAway() does not
    // use it again.
    LessonInteractions &interactions()
    {
        if (!m_interactions)
            m_interactions = new LessonInteractions(
                {m_backend->client, m_account, *m_messages, m_dialogs, m_prompt, m_clock, m_playhead});
        return *m_interactions;
    }
    void signIn(const QString &displayName = QStringLiteral("陈思远"))
    {
        m_account.publish({displayName, QStringLiteral("13800000001"), QStringLiteral("138****0001"),
                           QStringLiteral("DV0000000000000001")});
    }
    // Loads lesson L1 from `reply`.
    void loadLesson(const Json &reply)
    {
        // A queued reply serves one request, so a test can script a different outcome for its next
        // load.
        transport().enqueue(QStringLiteral("listLessonInteractions"), reply);
        interactions().showLesson(QStringLiteral("L1"), QStringLiteral("第一讲"));
        QTRY_VERIFY(!interactions().loading());
    }
    FakeTransport &transport() { return *m_backend->transport; }

    std::unique_ptr<FakeBackend> m_backend;
    AccountSummary m_account;
    std::unique_ptr<MessageBar> m_messages;
    DialogService m_dialogs;
    TextPrompt m_prompt;
    FakeClock m_clock;
    ScriptedPlayhead m_playhead;
    // Owned by hand: cleanup() deletes it, and the pointer is null by then if the test did so
    // itself.
    QPointer<LessonInteractions> m_interactions;
    QStringList m_shown;
    QList<ActionFeedback> m_flashes;
};

void LessonInteractionsTest::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_messages = std::make_unique<MessageBar>();
    // The account object outlives the single test, so it is emptied and then signed in again
    // further down; some tests end signed out.
    m_account.publish({});
    // Restores readiness and position and drops the recorded seeks of the previous test.
    m_playhead = {};
    m_shown.clear();
    m_flashes.clear();
    connect(m_messages.get(), &MessageBar::textChanged, this, [this] {
        if (!m_messages->text().isEmpty())
            m_shown.append(m_messages->text());
    });
    signIn();
    // Calling interactions() here builds the object, so the backend, the message bar and the
    // playhead have to be set up above this line.
    connect(&interactions(), &LessonInteractions::flashed, this,
            [this](const ActionFeedback &feedback) { m_flashes.append(feedback); });
}

void LessonInteractionsTest::cleanup()
{
    // The object was given the client and message bar that init() replaces, so it must go before
    // the next test begins.
    delete m_interactions;
}

void LessonInteractionsTest::rating_data()
{
    QTest::addColumn<QByteArray>("rating");
    QTest::addColumn<int>("expected");
    QTest::newRow("score") << QByteArray(R"({"score":4})") << 4;
    // Scores are held within 0 to 5: 9 becomes 5 and -2 becomes 0.
    QTest::newRow("above five") << QByteArray(R"({"score":9})") << 5;
    QTest::newRow("negative") << QByteArray(R"({"score":-2})") << 0;
    QTest::newRow("text") << QByteArray(R"({"score":"3"})") << 3;
    // A fraction is cut off, not rounded: 4.8 gives 4.
    QTest::newRow("real") << QByteArray(R"({"score":4.8})") << 4;
    // A rating that is no object counts as not rated, which is 0; the bare number 5 is not taken
    // as a score.
    QTest::newRow("not an object") << QByteArray("5") << 0;
    QTest::newRow("null") << QByteArray("null") << 0;
}

void LessonInteractionsTest::rating()
{
    QFETCH(QByteArray, rating);
    QFETCH(int, expected);
    QCOMPARE(ratingOf(Json::parse(rating.toStdString())), expected);
}

void LessonInteractionsTest::timelineFromReply()
{
    // The notes cover the reading rules: n0 has blank content and is dropped, n1 is named by
    // "_id", n3 falls back to "_id" because its id is null and has its position as text, and the
    // last element is no object.
    const Json reply = parse(R"({"success":true,
        "notes":[{"id":"n2","positionMs":120000,"content":"第二条"},
                 {"id":"n0","positionMs":5000,"content":"   "},
                 {"_id":"n1","positionMs":10000,"content":"第一条"},
                 {"id":null,"_id":"n3","positionMs":"7000","content":"文本位置"},
                 "not an object"],
        "snapshots":[{"id":"s1","positionMs":60000,"note":"","title":"标题","imageUrl":"https://x/1.png"},
                     {"id":"s2","positionMs":65000,"note":"","title":""},
                     {"id":"s3","positionMs":3723000,"note":"备注","title":"标题"}]})");
    // Both lists end up in one timeline sorted by position: 7, 10, 60, 65, 120 and 3723 s. A
    // bookmark shows its note, else its title, else a fixed text, which is why s1, s2 and s3
    // differ.
    const InteractionsContent content = InteractionsContent::fromReply(reply, m_clock.nowMs());
    QCOMPARE(labels(content.timeline),
             (QStringList{"00:07|文本位置|n3", "00:10|第一条|n1", "截图标记 01:00|标题|s1",
                          "截图标记 01:05|截图标记|s2", "02:00|第二条|n2", "截图标记 01:02:03|备注|s3"}));
    // Index 2 is s1 at 01:00, the first bookmark after the two early notes.
    QCOMPARE(content.timeline.at(2).imageUrl, QStringLiteral("https://x/1.png"));
    QVERIFY(content.timeline.at(2).isSnapshot && !content.timeline.at(1).isSnapshot);
}

void LessonInteractionsTest::discussionFromReply_data()
{
    QTest::addColumn<QByteArray>("post");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("avatar");
    QTest::addColumn<QString>("kindLine");
    QTest::addColumn<QString>("reply");
    // A fresh clock must give the same time as the fixture's m_clock, against which
    // discussionFromReply() reads the posts; otherwise the expected ages would be off.
    const qint64 now = FakeClock().nowMs();
    // Gives a creation time that lies agoMs in the past; a negative value lies in the future.
    const auto at = [now](qint64 agoMs) { return QByteArray::number(now - agoMs); };
    // 300010 ms are a little over five minutes, and the rest is cut off. The name wins over the
    // masked phone, and its first character serves as the avatar.
    QTest::newRow("name, question, minutes")
        << QByteArray(R"({"displayName":"陈思远","phoneMask":"138****0001","type":"question","content":"问","createdAt":)"
                      + at(5 * 60'000 + 10) + "}")
        << "陈思远" << "陈" << "提问 · 5 分钟前" << "";
    // Without a name the masked phone stands in as author. 59 s is still under a minute, so the
    // age reads 刚刚.
    QTest::newRow("masked phone, just now")
        << QByteArray(R"({"phoneMask":"138****0001","type":"comment","content":"评","createdAt":)" + at(59'000) + "}")
        << "138****0001" << "1" << "讨论 · 刚刚" << "";
    // With neither name nor phone a general word for a student is used. The unknown type reads as
    // an ordinary comment, and the teacher's reply is trimmed.
    QTest::newRow("nobody, hours, reply")
        << QByteArray(R"({"type":"other","content":"评","teacherReply":" 看第三章 ","createdAt":)" + at(3 * 3'600'000)
                      + "}")
        << "学员" << "学" << "讨论 · 3 小时前" << "看第三章";
    // 29 days are still counted in days; 65 days in the next row give two whole months.
    QTest::newRow("days") << QByteArray(R"({"content":"评","createdAt":)" + at(29LL * 86'400'000) + "}")
                          << "学员" << "学" << "讨论 · 29 天前" << "";
    QTest::newRow("months") << QByteArray(R"({"content":"评","createdAt":)" + at(65LL * 86'400'000) + "}")
                            << "学员" << "学" << "讨论 · 2 个月前" << "";
    // A post dated one minute ahead of the clock reads as 刚刚, not as a negative age.
    QTest::newRow("future") << QByteArray(R"({"content":"评","createdAt":)" + at(-60'000) + "}")
                            << "学员" << "学" << "讨论 · 刚刚" << "";
    // Without a creation time the age and its separator are left out.
    QTest::newRow("unknown time") << QByteArray(R"({"content":"评"})") << "学员" << "学" << "讨论" << "";
    // This character takes two UTF-16 units in a QString. The avatar has to keep both, as the
    // first unit alone would be half a character.
    QTest::newRow("character outside the basic plane")
        << QByteArray(R"({"displayName":"𠀋同学","content":"评"})") << "𠀋同学" << "𠀋" << "讨论" << "";
}

void LessonInteractionsTest::discussionFromReply()
{
    QFETCH(QByteArray, post);
    QFETCH(QString, author);
    QFETCH(QString, avatar);
    QFETCH(QString, kindLine);
    QFETCH(QString, reply);
    const std::optional<DiscussionEntry> entry = DiscussionEntry::fromJson(Json::parse(post.toStdString()), m_clock.nowMs());
    // The entry is optional, so this check has to stand before the fields are read through it.
    QVERIFY(entry);
    QCOMPARE(entry->author, author);
    QCOMPARE(entry->avatarText(), avatar);
    QCOMPARE(entry->kindLine(), kindLine);
    QCOMPARE(entry->teacherReply, reply);
}

// One list of the answer that is not a list (a refusal or a fault of the backend) reads as
// empty; the lesson's other interactions still load.
void LessonInteractionsTest::malformedListReadsAsEmpty_data()
{
    // A row names one member of an otherwise good reply and the faulty value that takes its place.
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("danmaku as an object") << QByteArray("danmaku") << QByteArray(R"({"content":"x"})");
    QTest::newRow("notes as a text") << QByteArray("notes") << QByteArray(R"("n")");
    QTest::newRow("snapshots as a number") << QByteArray("snapshots") << QByteArray("3");
    QTest::newRow("discussions refused") << QByteArray("discussions") << QByteArray(R"({"success":false,"msg":"过多"})");
    // The array itself is valid but holds no object; the nested array with an object inside does
    // not count as a post either.
    QTest::newRow("discussions of no objects") << QByteArray("discussions") << QByteArray(R"([7,"帖",null,[{"content":"x"}]])");
    QTest::newRow("rating as a list") << QByteArray("rating") << QByteArray("[5]");
}

void LessonInteractionsTest::malformedListReadsAsEmpty()
{
    QFETCH(QByteArray, member);
    QFETCH(QByteArray, value);
    // The starting reply has one entry in each list and a score of 4, so a member that wrongly
    // suffers from another's fault shows up below.
    Json reply = parse(R"({"success":true,"danmaku":[{"content":"弹"}],"discussions":[{"content":"帖"}],
        "notes":[{"id":"n1","positionMs":1000,"content":"记"}],"snapshots":[{"id":"s1","positionMs":2000}],
        "rating":{"score":4}})");
    reply[member.toStdString()] = Json::parse(value.toStdString());
    loadLesson(reply);

    // What is expected depends on the broken member: that one reads as empty or 0, while the
    // others keep their single entry.
    QCOMPARE(interactions().comments(), member == "danmaku" ? QStringList() : QStringList{"弹"});
    QCOMPARE(interactions().discussionCount(), member == "discussions" ? 0 : 1);
    QStringList timeline;
    if (member != "notes")
        timeline.append(QStringLiteral("00:01|记|n1"));
    if (member != "snapshots")
        timeline.append(QStringLiteral("截图标记 00:02|截图标记|s1"));
    QCOMPARE(labels(interactions().timelineEntries()), timeline);
    QCOMPARE(interactions().rating(), member == "rating" ? 0 : 4);
}

// However long a list the backend sends, each list keeps its first entries only (the newest).
void LessonInteractionsTest::listsKeepTheirFirstEntriesOnly()
{
    // Derived from the cap, so the test still sends 500 entries too many if the cap is changed.
    const int sent = InteractionsContent::listCap + 500;
    Json danmaku = Json::array();
    Json discussions = Json::array();
    Json notes = Json::array();
    Json snapshots = Json::array();
    // Entries that are dropped anyway do not count towards the bound.
    discussions.push_back({{"content", ""}});
    for (int i = 0; i < sent; ++i) {
        const std::string number = std::to_string(i);
        danmaku.push_back({{"content", "弹" + number}});
        discussions.push_back({{"content", "帖" + number}});
        // Note i lies at i seconds and bookmark i one millisecond later. No two positions are
        // equal, and the merged order is n0, s0, n1, s1 and so on.
        notes.push_back({{"id", "n" + number}, {"positionMs", 1000 * i}, {"content", "记"}});
        snapshots.push_back({{"id", "s" + number}, {"positionMs", 1000 * i + 1}});
    }
    loadLesson({{"success", true}, {"danmaku", danmaku}, {"discussions", discussions}, {"notes", notes},
                {"snapshots", snapshots}});

    const int cap = InteractionsContent::listCap;
    QCOMPARE(interactions().comments().size(), cap);
    QCOMPARE(interactions().comments().constLast(), QStringLiteral("弹%1").arg(cap - 1));
    QCOMPARE(interactions().discussionCount(), cap);
    // The blank post sent first is gone, and the list still reaches the full cap with 帖0 in front.
    QCOMPARE(interactions().discussionEntries().constFirst().content, QStringLiteral("帖0"));
    QCOMPARE(interactions().discussionEntries().constLast().content, QStringLiteral("帖%1").arg(cap - 1));
    // The cap holds for notes and bookmarks separately, before they are merged, so the timeline
    // can reach twice the cap. Its last entry is the bookmark numbered cap - 1.
    QCOMPARE(interactions().timelineEntries().size(), 2 * cap);
    QCOMPARE(interactions().timelineEntries().constLast().id, QStringLiteral("s%1").arg(cap - 1));
}

void LessonInteractionsTest::loadAppliesEverythingAndChipTexts()
{
    // Before a load the texts show neither a count nor a score.
    QCOMPARE(interactions().chipText(), QStringLiteral("互动"));
    QCOMPARE(interactions().ratingText(), QStringLiteral("待提交"));
    loadLesson(parse(R"({"success":true,
        "danmaku":[{"content":" 一 "},{"content":""},{"content":"二"},{"content":"三"},{"content":"四"},
                   {"content":"五"},{"content":"六"}],
        "discussions":[{"content":"a"},{"content":"b"}],"rating":{"score":3},
        "notes":[{"id":"n1","positionMs":1000,"content":"记"}]})"));
    const Json sent = transport().sentFor(QStringLiteral("listLessonInteractions")).constLast();
    QCOMPARE(sent["phone"], "13800000001");
    QCOMPARE(sent["lessonId"], "L1");
    QCOMPARE(interactions().comments(), (QStringList{"一", "二", "三", "四", "五", "六"}));
    // The band takes the first five of the six comments left after the blank one was dropped.
    QCOMPARE(interactions().bandComments(), (QStringList{"一", "二", "三", "四", "五"}));
    QCOMPARE(interactions().discussions()->rowCount(), 2);
    // The 2 counts the discussion posts; the six comments and the note are not included.
    QCOMPARE(interactions().chipText(), QStringLiteral("2 条互动"));
    QCOMPARE(interactions().countText(), QStringLiteral("2 条"));
    QCOMPARE(interactions().ratingText(), QStringLiteral("3 分"));
    QCOMPARE(interactions().timeline()->rowCount(), 1);
    QCOMPARE(interactions().lessonTitle(), QStringLiteral("第一讲"));
}

void LessonInteractionsTest::staleLoadIsDropped()
{
    // The delay keeps the first request open while the second lesson is shown, so both are under
    // way together.
    transport().delay = 5ms;
    transport().enqueue(QStringLiteral("listLessonInteractions"),
                        parse(R"({"success":true,"danmaku":[{"content":"旧"}]})"));
    transport().enqueue(QStringLiteral("listLessonInteractions"),
                        parse(R"({"success":true,"danmaku":[{"content":"新"}]})"));
    QStringList seen;
    // Collects the comments at each change. Looking at the end result alone would miss an old list
    // that appeared briefly and was then replaced.
    connect(&interactions(), &LessonInteractions::commentsChanged, this,
            [&] { seen += interactions().comments(); });
    interactions().showLesson(QStringLiteral("L1"), {});
    interactions().showLesson(QStringLiteral("L2"), {});
    // Waits for both replies, since the outdated one must have arrived before its absence proves
    // anything.
    QTRY_COMPARE(transport().answerCount(QStringLiteral("listLessonInteractions")), 2);
    QTRY_VERIFY(!interactions().loading());
    QCOMPARE(interactions().comments(), QStringList{"新"});
    QVERIFY(!seen.contains(QStringLiteral("旧")));
}

// When the same lesson is loaded again and the request fails, the old content stays and the
// student is not told. A change of lesson behaves differently, as the next test shows.
void LessonInteractionsTest::failedLoadKeepsLists()
{
    loadLesson(parse(R"({"success":true,"danmaku":[{"content":"留"}],"rating":{"score":2}})"));
    transport().enqueue(QStringLiteral("listLessonInteractions"), transportFailure);
    awaitTask(interactions().load());
    QVERIFY(!interactions().loading());
    QCOMPARE(interactions().comments(), QStringList{"留"});
    QCOMPARE(interactions().rating(), 2);
    QVERIFY(m_shown.isEmpty());
}

void LessonInteractionsTest::anotherLessonEmptiesListsAtOnce()
{
    loadLesson(parse(R"({"success":true,"notes":[{"id":"n1","positionMs":1000,"content":"记"}],"rating":{"score":2}})"));
    transport().delay = 5ms;
    // The load of the second lesson fails, so an empty list cannot come from its reply.
    transport().answer(QStringLiteral("listLessonInteractions"), transportFailure);
    interactions().showLesson(QStringLiteral("L2"), QStringLiteral("第二讲"));
    // These checks run before any answer can arrive, so the first lesson's note and rating must
    // have been cleared by showLesson() itself.
    QCOMPARE(interactions().timeline()->rowCount(), 0);
    QCOMPARE(interactions().rating(), 0);
    QVERIFY(interactions().loading());
    QTRY_VERIFY(!interactions().loading());

    // Signed out: nothing is asked and nothing stays.
    m_account.publish({});
    interactions().showLesson(QStringLiteral("L3"), {});
    QVERIFY(!interactions().loading());
    // The two requests are those for L1 and L2; showing L3 while signed out adds none.
    QCOMPARE(transport().sendCount(QStringLiteral("listLessonInteractions")), 2);
}

void LessonInteractionsTest::postDanmaku_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QStringList>("comments");
    // An empty answer marks the rows in which nothing may be sent. postDanmaku() then expects no
    // request.
    const QByteArray none;
    // The text is trimmed before it is sent and listed, and the new comment goes in front of the
    // old one.
    QTest::newRow("approved") << " 好 " << true << QByteArray(R"({"success":true,"status":"approved"})") << true
                              << "弹幕已发送" << 0xF0147 << "" << QStringList{"好", "旧"};
    // A success without a status counts as approved.
    QTest::newRow("no status") << "好" << true << QByteArray(R"({"success":true})") << true << "弹幕已发送"
                               << 0xF0147 << "" << QStringList{"好", "旧"};
    // A held comment is a success but is not listed yet. Its message goes to the bar as well,
    // unlike that of a comment that appears at once.
    QTest::newRow("held") << "好" << true << QByteArray(R"({"success":true,"status":"pending"})") << true
                          << "弹幕已提交，审核通过后显示" << 0xE556 << "弹幕已提交，审核通过后显示" << QStringList{"旧"};
    QTest::newRow("refused") << "好" << true << QByteArray(R"({"success":false,"msg":"弹幕内容过长"})") << false
                             << "弹幕内容过长" << ActionFeedback::errorIcon << "弹幕内容过长" << QStringList{"旧"};
    // Success must be a real boolean; the text "true" is treated as a refusal.
    QTest::newRow("refused silently") << "好" << true << QByteArray(R"({"success":"true"})") << false
                                      << "弹幕发送失败" << ActionFeedback::errorIcon << "弹幕发送失败"
                                      << QStringList{"旧"};
    QTest::newRow("unreachable") << "好" << true << QByteArray(transportFailure.dump().c_str()) << false
                                 << "弹幕发送失败，请稍后再试" << ActionFeedback::errorIcon
                                 << "弹幕发送失败，请稍后再试" << QStringList{"旧"};
    // Blank text and a missing sign-in are caught before sending. The feedback carries the reason,
    // but the message bar stays empty.
    QTest::newRow("blank") << " \n " << true << none << false << "请输入弹幕内容" << ActionFeedback::errorIcon << ""
                           << QStringList{"旧"};
    QTest::newRow("signed out") << "好" << false << none << false << "请先登录后再发送弹幕"
                                << ActionFeedback::errorIcon << "" << QStringList{"旧"};
}

void LessonInteractionsTest::postDanmaku()
{
    QFETCH(QString, text);
    QFETCH(bool, signedIn);
    QFETCH(QByteArray, answer);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(QString, bar);
    QFETCH(QStringList, comments);
    loadLesson(parse(R"({"success":true,"danmaku":[{"content":"旧"}]})"));
    // The account is cleared after the lesson was loaded, because loading needs a signed-in
    // student.
    if (!signedIn)
        m_account.publish({});
    if (!answer.isEmpty())
        transport().answer(QStringLiteral("sendDanmaku"), Json::parse(answer.toStdString()));
    // Not a whole second on purpose: the request below must carry 12345, not a rounded position.
    m_playhead.at = 12'345ms;

    const ActionFeedback feedback = awaitTask(interactions().postDanmaku(text));
    QCOMPARE(feedback.ok, ok);
    QCOMPARE(feedback.message, message);
    QCOMPARE(feedback.icon, icon);
    QCOMPARE(feedback.isError, !ok);
    QCOMPARE(m_shown.join(QLatin1Char('/')), bar);
    QCOMPARE(interactions().comments(), comments);
    QCOMPARE(transport().sendCount(QStringLiteral("sendDanmaku")), answer.isEmpty() ? 0 : 1);
    if (!answer.isEmpty()) {
        const Json sent = transport().sentFor(QStringLiteral("sendDanmaku")).constFirst();
        QCOMPARE(sent["positionMs"], 12345);
        QCOMPARE(sent["content"], "好");
        QCOMPARE(sent["mode"], "scroll");
        QCOMPARE(sent["phone"], "13800000001");
        QCOMPARE(sent["lessonId"], "L1");
    }
}

// The object is deleted while its request is open. The waiting task must still finish, without
// touching the deleted object.
void LessonInteractionsTest::danmakuAfterPageWentAway()
{
    loadLesson(parse(R"({"success":true})"));
    transport().delay = 5ms;
    transport().answer(QStringLiteral("sendDanmaku"), parse(R"({"success":false,"msg":"拒绝"})"));
    // The task has already run up to the delayed request when this returns, so the deletion in the
    // next line falls in the middle of sending.
    QCoro::Task<ActionFeedback> sending = interactions().postDanmaku(QStringLiteral("好"));
    delete m_interactions;
    const ActionFeedback feedback = awaitTask(std::move(sending));
    // The reply is a refusal, yet the feedback is the neutral "submitted" and the bar stays empty.
    QCOMPARE(feedback, ActionFeedback::done(QStringLiteral("弹幕已提交"), 0xF800));
    QVERIFY(m_shown.isEmpty());
}

void LessonInteractionsTest::postDiscussion_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("firstAuthor");
    QTest::addColumn<QString>("firstKindLine");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("flashIcon");
    // The stored post from the reply is listed, not a local copy: the author is the server's name,
    // and without a creation time the line shows no age.
    QTest::newRow("stored comment")
        << int(LessonInteractions::PostKind::Comment)
        << QByteArray(R"({"success":true,"discussion":{"displayName":"服务器名","content":"存","type":"comment"}})")
        << "服务器名" << "讨论" << "讨论已发布" << 0xF79D;
    // The reply has no post in it, so the entry is made from the account's name and the current
    // time, which gives 刚刚.
    QTest::newRow("question made locally") << int(LessonInteractions::PostKind::Question)
                                           << QByteArray(R"({"success":true})") << "陈思远" << "提问 · 刚刚"
                                           << "提问已提交" << 0xF7E5;
    // After a refusal the old post stays first. A flash icon of 0 means that no flash may have
    // been recorded.
    QTest::newRow("refused") << int(LessonInteractions::PostKind::Comment)
                             << QByteArray(R"({"success":false,"msg":"内容过长"})") << "旧" << "讨论" << "内容过长"
                             << 0;
    QTest::newRow("refused silently") << int(LessonInteractions::PostKind::Question)
                                      << QByteArray(R"({"success":false})") << "旧" << "讨论" << "讨论发布失败" << 0;
}

void LessonInteractionsTest::postDiscussion()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, answer);
    QFETCH(QString, firstAuthor);
    QFETCH(QString, firstKindLine);
    QFETCH(QString, bar);
    QFETCH(int, flashIcon);
    loadLesson(parse(R"({"success":true,"discussions":[{"displayName":"旧","content":"旧帖"}]})"));
    transport().answer(QStringLiteral("saveLessonDiscussion"), Json::parse(answer.toStdString()));
    awaitTask(interactions().postDiscussion(QStringLiteral(" 我的帖子 "), LessonInteractions::PostKind(kind)));

    const Json sent = transport().sentFor(QStringLiteral("saveLessonDiscussion")).constFirst();
    QCOMPARE(sent["content"], "我的帖子");
    // The kind travels as a text: "question" or "comment".
    QCOMPARE(sent["type"], kind == int(LessonInteractions::PostKind::Question) ? "question" : "comment");
    QCOMPARE(sent["displayName"], "陈思远");
    QCOMPARE(interactions().discussionEntries().constFirst().author, firstAuthor);
    QCOMPARE(interactions().discussionEntries().constFirst().kindLine(), firstKindLine);
    QCOMPARE(m_shown.constLast(), bar);
    QCOMPARE(m_flashes.isEmpty() ? 0 : m_flashes.constFirst().icon, flashIcon);

    // Blank posts send nothing; a signed-out student is told to sign in.
    awaitTask(interactions().postDiscussion(QStringLiteral("  "), LessonInteractions::PostKind::Comment));
    m_account.publish({});
    awaitTask(interactions().postDiscussion(QStringLiteral("x"), LessonInteractions::PostKind::Comment));
    QCOMPARE(m_shown.constLast(), QStringLiteral("请先登录后再参与讨论"));
    // Still the one request from above; neither the blank post nor the signed-out one added
    // another.
    QCOMPARE(transport().sendCount(QStringLiteral("saveLessonDiscussion")), 1);
}

// A post, a note and a comment are sent for L1 and answered after the switch to L2. They succeed,
// but must not appear in the lists of the new lesson.
void LessonInteractionsTest::postAfterLessonSwitchIsNotListed()
{
    loadLesson(parse(R"({"success":true})"));
    transport().delay = 5ms;
    transport().answer(QStringLiteral("saveLessonDiscussion"), parse(R"({"success":true})"));
    transport().answer(QStringLiteral("saveLessonNote"), parse(R"({"success":true,"noteId":"n9"})"));
    transport().answer(QStringLiteral("sendDanmaku"), parse(R"({"success":true})"));
    // L2's own load is refused, so an entry found in the lists below could come only from the late
    // answers.
    transport().answer(QStringLiteral("listLessonInteractions"), parse(R"({"success":false})"));
    // The three tasks begin at their calls, so their requests belong to L1. Starting them after
    // showLesson() would test nothing.
    QCoro::Task<> posting = interactions().postDiscussion(QStringLiteral("帖"), LessonInteractions::PostKind::Comment);
    QCoro::Task<> noting = interactions().saveNote(QStringLiteral("记"));
    QCoro::Task<ActionFeedback> sending = interactions().postDanmaku(QStringLiteral("弹"));
    interactions().showLesson(QStringLiteral("L2"), {});
    awaitTask(std::move(posting));
    awaitTask(std::move(noting));
    // The student is still told that the comment went through, even though it is not listed.
    QVERIFY(awaitTask(std::move(sending)).ok);
    QCOMPARE(interactions().discussionCount(), 0);
    QCOMPARE(interactions().timeline()->rowCount(), 0);
    QVERIFY(interactions().comments().isEmpty());
}

void LessonInteractionsTest::rateClampsAndSendsWithoutWaiting()
{
    loadLesson(parse(R"({"success":true})"));
    transport().delay = 5ms;
    interactions().rate(9);
    // 9 is cut to 5 and shown at once, while the request is still delayed.
    QCOMPARE(interactions().rating(), 5); // before any answer
    QCOMPARE(interactions().ratingText(), QStringLiteral("5 分"));
    QTRY_COMPARE(transport().answerCount(QStringLiteral("rateLesson")), 1);
    const Json sent = transport().sentFor(QStringLiteral("rateLesson")).constFirst();
    QCOMPARE(sent["score"], 5);
    QCOMPARE(sent["feedback"], "");
    QCOMPARE(sent["tags"], Json::array());
    QVERIFY(m_shown.isEmpty()); // the unscripted answer is a refusal, never shown

    // Without a sign-in the rating still changes on screen, but nothing is sent.
    m_account.publish({});
    interactions().rate(2);
    QCOMPARE(interactions().rating(), 2);
    QCOMPARE(transport().sendCount(QStringLiteral("rateLesson")), 1);
}

void LessonInteractionsTest::saveNoteAppendsSorted()
{
    loadLesson(parse(R"({"success":true,"notes":[{"id":"n1","positionMs":10000,"content":"早"},
                                                 {"id":"n3","positionMs":120000,"content":"晚"}]})"));
    // Four replies for the four notes that are sent, in this order: stored with an id, stored with
    // an empty id, refused with a message, refused without one.
    transport().enqueue(QStringLiteral("saveLessonNote"), parse(R"({"success":true,"noteId":"n2"})"));
    transport().enqueue(QStringLiteral("saveLessonNote"), parse(R"({"success":true,"noteId":""})"));
    transport().enqueue(QStringLiteral("saveLessonNote"), parse(R"({"success":false,"msg":"笔记过长"})"));
    transport().enqueue(QStringLiteral("saveLessonNote"), parse(R"({"success":false})"));
    m_playhead.at = 60'500ms;
    awaitTask(interactions().saveNote(QStringLiteral(" 中 ")));
    // An unready player reports 0, so the next note lands at 00:00 and sorts first.
    m_playhead.ready = false;
    awaitTask(interactions().saveNote(QStringLiteral("零")));
    awaitTask(interactions().saveNote(QStringLiteral("拒")));
    awaitTask(interactions().saveNote(QStringLiteral("拒")));
    // Blank text is dropped before sending and without a message, which leaves the count at four
    // requests.
    awaitTask(interactions().saveNote(QStringLiteral("   ")));
    // The empty id in the second reply does not keep the note out of the list; it is shown without
    // an id.
    QCOMPARE(labels(interactions().timelineEntries()),
             (QStringList{"00:00|零|", "00:10|早|n1", "01:00|中|n2", "02:00|晚|n3"}));
    const Json sent = transport().sentFor(QStringLiteral("saveLessonNote")).constFirst();
    // The exact position is sent although the label reads 01:00. A new note carries no noteId,
    // since that is what marks an edit of an existing one.
    QCOMPARE(sent["positionMs"], 60500);
    QVERIFY(!sent.contains("noteId"));
    QCOMPARE(m_shown, (QStringList{"笔记过长", "笔记保存失败"}));
    QCOMPARE(transport().sendCount(QStringLiteral("saveLessonNote")), 4);
}

void LessonInteractionsTest::editNoteReplacesInPlace()
{
    loadLesson(parse(R"({"success":true,"notes":[{"id":"n1","positionMs":10000,"content":"旧"},
                                                 {"id":"n2","positionMs":20000,"content":"别"}]})"));
    transport().answer(QStringLiteral("saveLessonNote"), parse(R"({"success":true,"noteId":"n1"})"));
    // Runs up to the open prompt and waits there, so the prompt can be checked before save() lets
    // the task go on.
    QCoro::Task<> editing = interactions().editEntry(interactions().timelineEntries().constFirst());
    QVERIFY(m_prompt.isOpen());
    QCOMPARE(m_prompt.title(), QStringLiteral("编辑笔记"));
    QCOMPARE(m_prompt.text(), QStringLiteral("旧"));
    // A note may have 500 characters, a bookmark's note 200, as the next test expects.
    QCOMPARE(m_prompt.maxLength(), 500);
    m_prompt.save(QStringLiteral(" 新 "));
    awaitTask(std::move(editing));
    const Json sent = transport().sentFor(QStringLiteral("saveLessonNote")).constFirst();
    QCOMPARE(sent["noteId"], "n1");
    // An edit keeps the note's own position; the playhead stands at 0 here and must not be used.
    QCOMPARE(sent["positionMs"], 10000);
    QCOMPARE(sent["content"], "新");
    QCOMPARE(labels(interactions().timelineEntries()), (QStringList{"00:10|新|n1", "00:20|别|n2"}));
}

void LessonInteractionsTest::editBookmarkKeepsEverythingButText()
{
    // The entry has a title but no note, plus a picture address, so the test can see which parts
    // the edit leaves as they were.
    loadLesson(parse(R"({"success":true,"snapshots":[{"id":"s1","positionMs":65000,"title":"截图标记","imageUrl":"https://x/p.png"}]})"));
    transport().answer(QStringLiteral("updateLessonSnapshot"), parse(R"({"success":true})"));
    QCoro::Task<> editing = interactions().editEntry(interactions().timelineEntries().constFirst());
    QCOMPARE(m_prompt.title(), QStringLiteral("编辑截图标记"));
    QCOMPARE(m_prompt.maxLength(), 200);
    m_prompt.save(QStringLiteral("重点"));
    awaitTask(std::move(editing));
    const Json sent = transport().sentFor(QStringLiteral("updateLessonSnapshot")).constFirst();
    QCOMPARE(sent["snapshotId"], "s1");
    // The title is sent back unchanged, and the new text goes into the note.
    QCOMPARE(sent["title"], "截图标记");
    QCOMPARE(sent["note"], "重点");
    const TimelineEntry entry = interactions().timelineEntries().constFirst();
    // Joins label, text and picture address, so one comparison shows that the text alone has
    // changed.
    QCOMPARE(entry.label() + entry.text + entry.imageUrl, QStringLiteral("截图标记 01:05重点https://x/p.png"));
    QCOMPARE(m_flashes, (QList{ActionFeedback::done(QStringLiteral("截图标记已更新"), 0xF635)}));
}

void LessonInteractionsTest::editAndDeleteNeedAnId()
{
    loadLesson(parse(R"({"success":true,"notes":[{"positionMs":10000,"content":"无标识"}]})"));
    const TimelineEntry entry = interactions().timelineEntries().constFirst();
    awaitTask(interactions().editEntry(entry));
    // Both calls give the same message. Emptying the bar in between makes the second one a change
    // of text again, so that it is recorded.
    m_messages->clear();
    awaitTask(interactions().deleteEntry(entry));
    // The message appears once for the edit and once for the deletion, and neither opens its
    // prompt or dialog.
    QCOMPARE(m_shown, QStringList(2, QStringLiteral("这条历史记录缺少标识，请刷新后重试")));
    QVERIFY(!m_prompt.isOpen() && !m_dialogs.isOpen());
    // The model's value for this role is false for an entry that has no id.
    QVERIFY(!interactions().timeline()->data(interactions().timeline()->index(0), Qt::UserRole + 6).toBool());
}

void LessonInteractionsTest::editMessages_data()
{
    QTest::addColumn<bool>("snapshot");
    QTest::addColumn<QString>("answerText"); // "" = cancelled
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("bar");
    const QByteArray refused = R"({"success":false,"msg":"不是你的"})";
    const QByteArray silent = R"({"success":false})";
    const QByteArray unreachable = transportFailure.dump().c_str();
    QTest::newRow("cancelled") << false << "" << true << QByteArray() << "";
    // The account is cleared while the prompt is open, so the sign-in has to be checked again
    // after the text is entered.
    QTest::newRow("signed out") << false << "新" << false << QByteArray() << "请先登录后再编辑";
    QTest::newRow("note refused") << false << "新" << true << refused << "不是你的";
    QTest::newRow("note refused silently") << false << "新" << true << silent << "笔记保存失败";
    QTest::newRow("note unreachable") << false << "新" << true << unreachable << "更新失败，请稍后再试";
    QTest::newRow("bookmark refused") << true << "新" << true << refused << "不是你的";
    QTest::newRow("bookmark refused silently") << true << "新" << true << silent << "更新失败";
    QTest::newRow("bookmark unreachable") << true << "新" << true << unreachable << "更新失败，请稍后再试";
}

void LessonInteractionsTest::editMessages()
{
    QFETCH(bool, snapshot);
    QFETCH(QString, answerText);
    QFETCH(bool, signedIn);
    QFETCH(QByteArray, answer);
    QFETCH(QString, bar);
    loadLesson(parse(R"({"success":true,"notes":[{"id":"n1","positionMs":1000,"content":"旧"}],
                         "snapshots":[{"id":"s1","positionMs":2000,"note":"旧"}]})"));
    const QString action = snapshot ? QStringLiteral("updateLessonSnapshot") : QStringLiteral("saveLessonNote");
    if (!answer.isEmpty())
        transport().answer(action, Json::parse(answer.toStdString()));
    // A copy of the list from before the edit. None of the rows is a success, so the entries must
    // be equal to it at the end.
    const QList<TimelineEntry> before = interactions().timelineEntries();
    // The note at 1 s is entry 0 and the bookmark at 2 s entry 1.
    QCoro::Task<> editing = interactions().editEntry(before.at(snapshot ? 1 : 0));
    if (!signedIn)
        m_account.publish({});
    if (answerText.isEmpty())
        m_prompt.cancel();
    else
        m_prompt.save(answerText);
    awaitTask(std::move(editing));
    QCOMPARE(m_shown.join(QLatin1Char('/')), bar);
    QCOMPARE(interactions().timelineEntries(), before);
    QCOMPARE(transport().sendCount(action), answer.isEmpty() ? 0 : 1);
}

// n1 is listed twice, at 1 s and 3 s. Deleting the first one removes both, and the note between
// them stays.
void LessonInteractionsTest::deleteRemovesEveryEntryWithTheId()
{
    loadLesson(parse(R"({"success":true,"notes":[{"id":"n1","positionMs":1000,"content":"一"},
        {"id":"n2","positionMs":2000,"content":"二"},{"id":"n1","positionMs":3000,"content":"重复"}]})"));
    transport().answer(QStringLiteral("deleteLessonNote"), parse(R"({"success":true})"));
    QCoro::Task<> deleting = interactions().deleteEntry(interactions().timelineEntries().constFirst());
    QCOMPARE(m_dialogs.title(), QStringLiteral("删除笔记？"));
    QCOMPARE(m_dialogs.body(), QStringLiteral("删除后无法恢复。"));
    QCOMPARE(m_dialogs.buttons(), (QStringList{"取消", "删除"}));
    m_dialogs.choose(QStringLiteral("删除"));
    awaitTask(std::move(deleting));
    const Json sent = transport().sentFor(QStringLiteral("deleteLessonNote")).constFirst();
    QCOMPARE(sent["noteId"], "n1");
    QCOMPARE(sent["phone"], "13800000001");
    QCOMPARE(labels(interactions().timelineEntries()), QStringList{"00:02|二|n2"});
    QCOMPARE(m_flashes, (QList{ActionFeedback::done(QStringLiteral("笔记已删除"), 0xF696)}));
}

void LessonInteractionsTest::deleteMessages_data()
{
    QTest::addColumn<bool>("snapshot");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("flash");
    QTest::newRow("cancelled") << false << "取消" << QByteArray() << "" << "";
    // Dismissing the dialog is played as an empty choice and has to count as a cancel.
    QTest::newRow("dismissed") << true << "" << QByteArray() << "" << "";
    // A flash is expected on success alone, so an empty flash column also tells deleteMessages()
    // that both entries must remain.
    QTest::newRow("bookmark deleted") << true << "删除" << QByteArray(R"({"success":true})") << "" << "截图标记已删除";
    QTest::newRow("refused") << true << "删除" << QByteArray(R"({"success":false,"msg":"已删除"})") << "已删除" << "";
    QTest::newRow("refused silently") << false << "删除" << QByteArray(R"({"success":false})") << "删除失败" << "";
    QTest::newRow("unreachable") << false << "删除" << QByteArray(transportFailure.dump().c_str())
                                 << "删除失败，请稍后再试" << "";
}

void LessonInteractionsTest::deleteMessages()
{
    QFETCH(bool, snapshot);
    QFETCH(QString, choice);
    QFETCH(QByteArray, answer);
    QFETCH(QString, bar);
    QFETCH(QString, flash);
    loadLesson(parse(R"({"success":true,"notes":[{"id":"n1","positionMs":1000,"content":"旧"}],
                         "snapshots":[{"id":"s1","positionMs":2000,"note":"旧"}]})"));
    const QString action = snapshot ? QStringLiteral("deleteLessonSnapshot") : QStringLiteral("deleteLessonNote");
    if (!answer.isEmpty())
        transport().answer(action, Json::parse(answer.toStdString()));
    QCoro::Task<> deleting = interactions().deleteEntry(interactions().timelineEntries().at(snapshot ? 1 : 0));
    QCOMPARE(m_dialogs.title(), snapshot ? QStringLiteral("删除截图标记？") : QStringLiteral("删除笔记？"));
    // The task waits in the dialog until this call; a request goes out just when the choice is 删除.
    m_dialogs.choose(choice);
    awaitTask(std::move(deleting));
    QCOMPARE(m_shown.join(QLatin1Char('/')), bar);
    QCOMPARE(m_flashes.isEmpty() ? QString() : m_flashes.constFirst().message, flash);
    QCOMPARE(interactions().timeline()->rowCount(), flash.isEmpty() ? 2 : 1);
    QCOMPARE(transport().sendCount(action), answer.isEmpty() ? 0 : 1);
    if (snapshot && !answer.isEmpty())
        QCOMPARE(transport().sentFor(action).constFirst()["snapshotId"], "s1");
}

void LessonInteractionsTest::jumpTo_data()
{
    QTest::addColumn<bool>("ready");
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<bool>("seeks");
    QTest::newRow("ready") << true << qint64(65'000) << true;
    // A ready player is not moved for an entry at 0; jumpTo() ignores that position.
    QTest::newRow("at zero") << true << qint64(0) << false;
    QTest::newRow("not ready") << false << qint64(65'000) << false;
}

void LessonInteractionsTest::jumpTo()
{
    QFETCH(bool, ready);
    QFETCH(qint64, positionMs);
    QFETCH(bool, seeks);
    m_playhead.ready = ready;
    TimelineEntry entry;
    entry.position = std::chrono::milliseconds(positionMs);
    interactions().jumpTo(entry);
    // Compares the whole list of seeks, so an extra seek would fail as much as a missing one.
    QCOMPARE(m_playhead.seeks, seeks ? QList{entry.position} : QList<std::chrono::milliseconds>{});
}

// An event loop without a GUI is enough, as the models are read directly and no view is shown.
QTEST_GUILESS_MAIN(LessonInteractionsTest)
#include "tst_lesson_interactions.moc"
