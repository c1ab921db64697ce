/*
 * Puts the discussion list, the notes timeline, the rating card, the interactions sheet and the
 * text prompt into one window over a single LessonInteractions. A test calls show(), which scripts
 * the lesson's posts, waits for the model to load them and then loads the QML. After that it fills
 * fields and clicks, and reads the outcome from the labels, the message bar, the model and the
 * requests sent. The backend, model and window are new for each test, and cleanup() drops the
 * window before the model it is bound to.
 */
#include "backend/account_summary.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "interactions/lesson_interactions.h"
#include "interactions/lesson_playhead.h"
#include "interactions/text_prompt.h"
#include "support/fake_clock.h"
#include "support/fake_transport.h"
#include "ui/component_host.h"
#include "ui/window_probe.h"

#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

// The two objects come in as properties of the host item, which passes them on to the panels. The
// sheet is opened through a function so that C++ can call it by name.
const QByteArray panelsQml = R"(
import QtQuick
import QtQuick.Layouts
import Veltrano.Ui
Item {
    id: host
    property LessonInteractions interactions
    property TextPrompt prompt
    function openSheet() { sheet.open() }
    RowLayout {
        anchors.fill: parent
        DiscussionList { objectName: "discussionTab"; Layout.fillWidth: true; Layout.fillHeight: true; interactions: host.interactions }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            TimelineList { objectName: "notesTab"; Layout.fillWidth: true; Layout.fillHeight: true; interactions: host.interactions }
            LessonRatingCard { interactions: host.interactions }
        }
    }
    InteractionsSheet { id: sheet; interactions: host.interactions }
    TextPromptDialog { prompt: host.prompt }
}
)";

Json parse(const char *text)
{
    return Json::parse(text);
}

// Stands at 42 s and is ready from the start. It records the seeks asked of it without moving, so
// a test can check both the position stored with a new note and the jump from a timeline card.
class ScriptedPlayhead final : public LessonPlayhead
{
public:
    QList<std::chrono::milliseconds> seeks;
    bool isReady() const override { return true; }
    std::chrono::milliseconds position() const override { return std::chrono::milliseconds(42'000); }
    void seekTo(std::chrono::milliseconds position) override { seeks.append(position); }
};

} // namespace

// The "互动" and "笔记" tabs, the rating card, the interactions sheet and the edit dialog over
// a scripted backend: what they show (other people's markup as written), what each control
// sends, and a lesson with 5,000 posts.
class InteractionPanelsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void discussionsShowMarkupAsText();
    void composerKeepsItsTextUntilAccepted_data();
    void composerKeepsItsTextUntilAccepted();
    void fiveThousandPostsCreateOnlyVisibleCards();
    void notesJumpEditAndNeedAnId();
    void ratingStars();
    void sheetHasItsOwnFields();

private:
    // The answer is scripted before showLesson() asks for it, and the QML is loaded after loading
    // has ended, so the panels start with their data. An empty lessonId gives a lesson that cannot
    // take posts. The title carries markup, which the sheet test expects to see as written.
    void show(const Json &reply, const QString &lessonId = QStringLiteral("L1"))
    {
        transport().answer(QStringLiteral("listLessonInteractions"), reply);
        m_interactions->showLesson(lessonId, QStringLiteral("第一讲 <i>信号</i>"));
        QTRY_VERIFY(!m_interactions->loading());
        QVERIFY(m_host->load(panelsQml,
                             {{"interactions", QVariant::fromValue<QObject *>(m_interactions.get())},
                              {"prompt", QVariant::fromValue<QObject *>(&m_prompt)}},
                             QSize(1100, 760)));
    }
    QQuickItem *find(const QString &name) const { return m_host->find(name); }
    QString textOf(const QString &name) const { return find(name)->property("text").toString(); }
    // Replaces the whole text through the property, without key events, so the field needs no
    // focus.
    void type(const QString &field, const QString &text) { find(field)->setProperty("text", text); }
    void click(const QString &name) { WindowProbe::click(&m_host->window, find(name)); }
    FakeTransport &transport() { return *m_backend->transport; }

    // The model stands below the backend, account, prompt, clock and playhead it refers to, and
    // the window below the model, so that destruction in reverse order takes a user before what it
    // uses.
    std::unique_ptr<FakeBackend> m_backend;
    AccountSummary m_account;
    MessageBar m_messages;
    DialogService m_dialogs;
    TextPrompt m_prompt;
    FakeClock m_clock;
    ScriptedPlayhead m_playhead;
    std::unique_ptr<LessonInteractions> m_interactions;
    std::unique_ptr<ComponentHost> m_host;
};

void InteractionPanelsTest::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_account.publish({QStringLiteral("陈思远"), QStringLiteral("13800000001"), QStringLiteral("138****0001"), {}});
    // Qt Test runs the functions and rows on one object, so members that are not rebuilt keep
    // their content. Without these two resets, seeks and messages of an earlier test would be seen
    // by the next.
    m_playhead = {};
    m_messages.clear();
    m_interactions = std::make_unique<LessonInteractions>(
        LessonInteractions::Dependencies{m_backend->client, m_account, m_messages, m_dialogs, m_prompt, m_clock, m_playhead});
    m_host = std::make_unique<ComponentHost>();
}

void InteractionPanelsTest::cleanup()
{
    // The window is bound to the model, and the model uses the client of the backend that the next
    // init() replaces. Hence the window goes first and the model does not outlast the test.
    m_host.reset();
    m_interactions.reset();
}

void InteractionPanelsTest::discussionsShowMarkupAsText()
{
    // Markup sits in all three texts that come from people: the name, the post and the teacher's
    // reply.
    show(parse(R"({"success":true,"discussions":[
        {"displayName":"<b>王</b>","type":"question","content":"<img src='https://x.test/a.png'>看这里","teacherReply":"<u>回</u>","likes":3}]})"));
    QTRY_VERIFY(find(QStringLiteral("discussionContent")));
    QCOMPARE(textOf(QStringLiteral("discussionContent")), QStringLiteral("<img src='https://x.test/a.png'>看这里"));
    QCOMPARE(textOf(QStringLiteral("discussionAuthor")), QStringLiteral("<b>王</b>"));
    // The prefix is the panel's own; what follows it is the reply, unchanged.
    QCOMPARE(textOf(QStringLiteral("discussionReply")), QStringLiteral("老师回复：<u>回</u>"));
    // The comparisons above would pass even if a label drew the tags as style, because the text
    // property returns the source string. This looks at how the labels render.
    QVERIFY2(WindowProbe::markupRenderedAsStyle(&m_host->window).isEmpty(),
             qPrintable(WindowProbe::markupRenderedAsStyle(&m_host->window).join(QLatin1Char('\n'))));
    QVERIFY(!find(QStringLiteral("discussionEmpty"))->isVisible());
    m_host->screenshot(QStringLiteral("interaction-panels"));
}

// Every composer keeps what the student typed until the backend has stored it: nothing is
// lost to a refusal, a failed exchange or a lesson that cannot take posts.
void InteractionPanelsTest::composerKeepsItsTextUntilAccepted_data()
{
    QTest::addColumn<QString>("composer");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("cleared");

    // Each composer with what the bar says once its text is stored, and without a lesson.
    const QList<QStringList> composers = {
        {QStringLiteral("discussionComposer"), QStringLiteral("讨论已发布"), QStringLiteral("请先登录后再参与讨论")},
        {QStringLiteral("questionComposer"), QStringLiteral("提问已提交"), QStringLiteral("请先登录后再参与讨论")},
        {QStringLiteral("noteComposer"), QString(), QStringLiteral("请先登录后再保存笔记")},
    };
    // Three composers with four outcomes give twelve rows, and only "stored" clears the field. The
    // messages for a refusal and a failed exchange are the backend's own, so they are the same for
    // each composer, while a stored note leaves the bar empty.
    for (const QStringList &composer : composers) {
        const QByteArray name = composer[0].toUtf8() + ", ";
        QTest::newRow(name + "stored") << composer[0] << "stored" << composer[1] << true;
        QTest::newRow(name + "refused") << composer[0] << "refused" << "内容过长" << false;
        QTest::newRow(name + "exchange failed") << composer[0] << "failed" << "网络连接失败" << false;
        QTest::newRow(name + "lesson without an id") << composer[0] << "no lesson" << composer[2] << false;
    }
}

void InteractionPanelsTest::composerKeepsItsTextUntilAccepted()
{
    QFETCH(QString, composer);
    QFETCH(QString, outcome);
    QFETCH(QString, message);
    QFETCH(bool, cleared);

    Json answer = parse(R"({"success":true,"noteId":"n1"})");
    if (outcome == QLatin1String("refused"))
        answer = parse(R"({"success":false,"msg":"内容过长"})");
    else if (outcome == QLatin1String("failed"))
        answer = parse(R"({"success":false,"code":"NETWORK_UNAVAILABLE","msg":"网络连接失败"})");
    // Both save methods get the same answer, since the row's composer decides which of them is
    // called.
    transport().answer(QStringLiteral("saveLessonDiscussion"), answer);
    transport().answer(QStringLiteral("saveLessonNote"), answer);
    show(parse(R"({"success":true})"), outcome == QLatin1String("no lesson") ? QString() : QStringLiteral("L1"));
    QVERIFY(find(QStringLiteral("discussionEmpty"))->isVisible());

    // The spaces at both ends are deliberate: after a failure the field must hold the text exactly
    // as typed, not a trimmed copy.
    type(composer + QStringLiteral("Field"), QStringLiteral(" 为什么是这样？ "));
    click(composer + QStringLiteral("Button"));
    // Without a lesson id nothing may be sent, so there is no answer to wait for and the counts
    // must add up to 0. Otherwise the sum reaches 1 whichever of the two methods the composer
    // uses.
    if (outcome == QLatin1String("no lesson"))
        QCOMPARE(transport().sendCount(QStringLiteral("saveLessonDiscussion")) + transport().sendCount(QStringLiteral("saveLessonNote")), 0);
    else
        QTRY_COMPARE(transport().answerCount(QStringLiteral("saveLessonDiscussion"))
                         + transport().answerCount(QStringLiteral("saveLessonNote")), 1);
    QCOMPARE(m_messages.text(), message);
    QCOMPARE(textOf(composer + QStringLiteral("Field")), cleared ? QString() : QStringLiteral(" 为什么是这样？ "));
}

void InteractionPanelsTest::fiveThousandPostsCreateOnlyVisibleCards()
{
    Json posts = Json::array();
    for (int i = 0; i < 5000; ++i)
        posts.push_back({{"content", "第" + std::to_string(i) + "条"}});
    show(Json{{"success", true}, {"discussions", posts}});
    QTRY_VERIFY(find(QStringLiteral("discussionContent")));
    // The list creates cards for about what it can show, not for each post. The limit of 60 is
    // loose enough for differing card heights yet far below 5000, and a count of 0 would mean that
    // nothing was drawn.
    const int cards = int(m_host->findAll(QStringLiteral("discussionContent")).size());
    QVERIFY2(cards > 0 && cards < 60, qPrintable(QString::number(cards)));
}

void InteractionPanelsTest::notesJumpEditAndNeedAnId()
{
    show(parse(R"({"success":true,"notes":[{"positionMs":10000,"content":"无标识"},{"id":"n2","positionMs":20000,"content":"旧"}],
                   "snapshots":[{"id":"s1","positionMs":65000,"title":"截图标记"}]})"));
    // Cards are numbered from 0 over notes and snapshots together, so card 2 is the snapshot, and
    // its presence means that all three entries are there.
    QTRY_VERIFY(find(QStringLiteral("timelineCard2")));
    QStringList chips;
    for (QQuickItem *chip : m_host->findAll(QStringLiteral("timelineLabel")))
        chips.append(chip->property("text").toString());
    // Labels show minutes and seconds, with a snapshot's title in front: 65000 ms is 65 s, hence
    // 01:05.
    QCOMPARE(chips, (QStringList{"00:10", "00:20", "截图标记 01:05"}));
    // The first note came without an id, so there is nothing to name in a request to change or
    // remove it. Jumping needs just its position and still works, as the click on its card shows.
    QVERIFY(!find(QStringLiteral("timelineEdit0"))->isEnabled());
    QVERIFY(!find(QStringLiteral("timelineDelete0"))->isEnabled());
    click(QStringLiteral("timelineCard0"));
    QCOMPARE(m_playhead.seeks, QList{std::chrono::milliseconds(10'000)});

    transport().answer(QStringLiteral("saveLessonNote"), parse(R"({"success":true,"noteId":"n2"})"));
    // The second note has an id, so its edit button opens the prompt, already filled with the
    // note's present text.
    click(QStringLiteral("timelineEdit1"));
    QTRY_VERIFY(find(QStringLiteral("textPromptField")) && find(QStringLiteral("textPromptField"))->isVisible());
    QCOMPARE(textOf(QStringLiteral("textPromptTitle")), QStringLiteral("编辑笔记"));
    QCOMPARE(textOf(QStringLiteral("textPromptField")), QStringLiteral("旧"));
    type(QStringLiteral("textPromptField"), QStringLiteral("新的笔记"));
    click(QStringLiteral("textPromptSave"));
    QTRY_COMPARE(transport().answerCount(QStringLiteral("saveLessonNote")), 1);
    // A separate wait, because the model may take up the new text a moment after the answer has
    // been counted.
    QTRY_COMPARE(m_interactions->timelineEntries().at(1).text, QStringLiteral("新的笔记"));
    // The prompt counts as closed whether its field has been destroyed or is just hidden.
    QTRY_VERIFY(!find(QStringLiteral("textPromptField")) || !find(QStringLiteral("textPromptField"))->isVisible());

    type(QStringLiteral("noteComposerField"), QStringLiteral("此刻"));
    click(QStringLiteral("noteComposerButton"));
    QTRY_COMPARE(transport().answerCount(QStringLiteral("saveLessonNote")), 2);
    // The last request is the new note, the one before it being the edit. Its position is the
    // 42'000 ms of the scripted playhead.
    QCOMPARE(transport().sentFor(QStringLiteral("saveLessonNote")).constLast()["positionMs"], 42000);
}

void InteractionPanelsTest::ratingStars()
{
    show(parse(R"({"success":true})"));
    // The reply holds no rating, so the chip starts in its not yet submitted state.
    QCOMPARE(textOf(QStringLiteral("ratingChip")), QStringLiteral("待提交"));
    click(QStringLiteral("ratingStar4"));
    QCOMPARE(m_interactions->rating(), 4);
    QTRY_COMPARE(textOf(QStringLiteral("ratingChip")), QStringLiteral("4 分"));
    // Star names count from 1. Star 4 is the last one within the rating and star 5 the first
    // beyond it, so their different glyphs pin down where the filled part ends.
    QCOMPARE(textOf(QStringLiteral("ratingStar4")), QStringLiteral("\ue838"));
    QCOMPARE(textOf(QStringLiteral("ratingStar5")), QStringLiteral("\ue83a"));
}

void InteractionPanelsTest::sheetHasItsOwnFields()
{
    show(parse(R"({"success":true})"));
    QMetaObject::invokeMethod(m_host->root, "openSheet");
    QTRY_VERIFY(find(QStringLiteral("sheetCount")) && find(QStringLiteral("sheetCount"))->isVisible());
    QCOMPARE(textOf(QStringLiteral("sheetCount")), QStringLiteral("0 条"));
    QCOMPARE(textOf(QStringLiteral("sheetLessonTitle")), QStringLiteral("第一讲 <i>信号</i>"));
    // The sheet's composer is the second one of that name in the window.
    QQuickItem *field = m_host->findAll(QStringLiteral("discussionComposerField")).constLast();
    QQuickItem *button = m_host->findAll(QStringLiteral("discussionComposerButton")).constLast();
    // Text of spaces alone is not a post: the click sends nothing and leaves the field as it was.
    field->setProperty("text", QStringLiteral("   "));
    WindowProbe::click(&m_host->window, button);
    QCOMPARE(field->property("text").toString(), QStringLiteral("   "));
    QCOMPARE(transport().sendCount(QStringLiteral("saveLessonDiscussion")), 0);
    m_host->screenshot(QStringLiteral("interactions-sheet"));

    click(QStringLiteral("sheetClose"));
    // The label has to be gone, not merely hidden: closing the sheet destroys its content.
    QTRY_VERIFY(!find(QStringLiteral("sheetCount")));
    QMetaObject::invokeMethod(m_host->root, "openSheet");
    QTRY_VERIFY(find(QStringLiteral("sheetCount")));
    // The reopened sheet has built a new composer, so the spaces typed before closing are no
    // longer there.
    QCOMPARE(m_host->findAll(QStringLiteral("discussionComposerField")).constLast()->property("text").toString(), QString());
}

QTEST_MAIN(InteractionPanelsTest)
#include "tst_interaction_panels.moc"
