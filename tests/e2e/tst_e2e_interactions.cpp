/*
 * Plays one student's session from sign-in to the learning archive, in a single test whose steps
 * build on each other. A raw backend call signs in, and its token and phone are set on the client
 * before the interaction classes use it. Writes go through the lesson object, and a reload then
 * fetches the server's state, so the comparisons cover what was stored and not just the local
 * lists. The last part stores a bookmark by a direct call and follows it through the archive to
 * the callback that would open the lesson.
 */
#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "catalogue/catalogue_store.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "interactions/learning_archive.h"
#include "interactions/lesson_interactions.h"
#include "interactions/lesson_playhead.h"
#include "interactions/text_prompt.h"
#include "support/async_test.h"
#include "support/server_process.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString phone = QStringLiteral("13800000001");
const QString lessonId = QStringLiteral("C27-COMM-L03"); // a lesson without interactions

class StillPlayhead final : public LessonPlayhead
{
public:
    bool isReady() const override { return true; }
    // Fixed at 65 seconds, so the note saved below must carry the label 01:05 (60 s + 5 s) however
    // long the test takes.
    std::chrono::milliseconds position() const override { return 65'000ms; }
    void seekTo(std::chrono::milliseconds) override {}
};

// Joins label and text with a bar, so one list comparison checks the kind, the content, the order
// and the number of posts.
QStringList contents(const QList<DiscussionEntry> &posts)
{
    QStringList out;
    for (const DiscussionEntry &post : posts)
        out.append(post.kindLabel + QLatin1Char('|') + post.content);
    return out;
}

} // namespace

// A student's round on the reference backend through the client's own interaction classes:
// danmaku listed and held, a question with markup, a note saved, edited and deleted, a
// rating, a bookmark found in the learning archive and opened at its lesson and position.
class E2eInteractionsTest : public QObject
{
    Q_OBJECT

private slots:
    void studentRound();
};

void E2eInteractionsTest::studentRound()
{
    ServerProcess server;
    QVERIFY2(server.start({"--seed-demo"}), qPrintable(server.errorString()));
    BackendClient backend(clientTransportTo(server));
    backend.setAppVersion(QStringLiteral("1.1.15"));
    // The answer is kept because it also fills the catalogue near the end of the test.
    const Json signedIn = awaitTask(backend.call(
        QStringLiteral("loginAppAccount"),
        Json{{"phone", toStdString(phone)}, {"password", "study2027"}, {"deviceId", "DV00C0FFEE00C0FFEE"},
             {"deviceName", "Veltrano Student App"}, {"platform", "windows"}}));
    QVERIFY2(isTrue(signedIn, "success"), signedIn.dump().c_str());
    backend.setSessionToken(textOf(signedIn, "sessionToken"));
    backend.setAccountPhone(phone);
    AccountSummary account;
    account.publish({QStringLiteral("陈思远"), phone, QStringLiteral("138****0001"), QStringLiteral("DV00C0FFEE00C0FFEE")});
    MessageBar messages;
    DialogService dialogs;
    TextPrompt prompt;
    StillPlayhead playhead;
    LessonInteractions lesson({backend, account, messages, dialogs, prompt, Clock::system(), playhead});
    // Blocks until the load has finished, so the line after a reload sees the new state.
    const auto reload = [&] { awaitTask(lesson.load()); };

    lesson.showLesson(lessonId, QStringLiteral("1.3"));
    // showLesson starts loading without handing back a task, so the end is seen by polling.
    QTRY_VERIFY_WITH_TIMEOUT(!lesson.loading(), 10000);
    QCOMPARE(lesson.discussionCount(), 0);

    // Danmaku: one goes through, one with a held word waits for moderation and is not listed.
    QCOMPARE(awaitTask(lesson.postDanmaku(QStringLiteral("这节讲得清楚"))).message, QStringLiteral("弹幕已发送"));
    QCOMPARE(awaitTask(lesson.postDanmaku(QStringLiteral("加微信领资料"))).message,
             QStringLiteral("弹幕已提交，审核通过后显示"));
    // A question whose text holds markup is kept as written.
    const QString question = QStringLiteral("<b>卷积</b>为什么要翻转？<img src='https://x.test/a.png'>");
    awaitTask(lesson.postDiscussion(question, LessonInteractions::PostKind::Question));
    QCOMPARE(messages.text(), QStringLiteral("提问已提交"));
    // A note at the current position.
    awaitTask(lesson.saveNote(QStringLiteral("第一条笔记")));
    // Checked before any reload: the saved note must already be in the local list, with its id.
    QCOMPARE(lesson.timelineEntries().size(), 1);
    QVERIFY(!lesson.timelineEntries().constFirst().id.isEmpty());
    lesson.rate(4);

    reload();
    // Exact equality covers both danmaku: the first is listed and the held one is absent.
    QCOMPARE(lesson.comments(), QStringList{QStringLiteral("这节讲得清楚")});
    QCOMPARE(contents(lesson.discussionEntries()), QStringList{QStringLiteral("提问|") + question});
    QCOMPARE(lesson.discussionEntries().constFirst().author, QStringLiteral("陈思远"));
    QCOMPARE(lesson.timelineEntries().constFirst().label(), QStringLiteral("01:05"));
    // rate() was not awaited, so the server may not have the rating yet. The comma expression
    // reloads on every poll before it compares.
    QTRY_VERIFY_WITH_TIMEOUT((reload(), lesson.rating() == 4), 10000);

    // Edit the note, then delete it.
    QCoro::Task<> editing = lesson.editEntry(lesson.timelineEntries().constFirst());
    // The edit task runs up to the open prompt and stops there. Awaiting it before save() would
    // never end, since the answer comes from this same test.
    QVERIFY(prompt.isOpen());
    prompt.save(QStringLiteral("改过的笔记"));
    awaitTask(std::move(editing));
    reload();
    QCOMPARE(lesson.timelineEntries().size(), 1);
    QCOMPARE(lesson.timelineEntries().constFirst().text, QStringLiteral("改过的笔记"));
    // The spy must exist before the delete starts, or the feedback signal could be missed.
    QSignalSpy flashes(&lesson, &LessonInteractions::flashed);
    QCoro::Task<> deleting = lesson.deleteEntry(lesson.timelineEntries().constFirst());
    QVERIFY(dialogs.isOpen());
    dialogs.choose(QStringLiteral("删除"));
    awaitTask(std::move(deleting));
    QCOMPARE(flashes.size(), 1);
    QCOMPARE(flashes.constFirst().constFirst().value<ActionFeedback>().message, QStringLiteral("笔记已删除"));
    reload();
    QVERIFY(lesson.timelineEntries().isEmpty());

    // A bookmark kept by the capture flow shows in the archive and opens its lesson there.
    const Json kept = awaitTask(backend.call(
        QStringLiteral("captureLessonSnapshot"),
        Json{{"phone", toStdString(phone)}, {"lessonId", toStdString(lessonId)}, {"positionMs", 95'000},
             {"title", "截图标记"}, {"note", "傅里叶变换对"}}));
    QVERIFY2(isTrue(kept, "success"), kept.dump().c_str());
    CatalogueStore catalogue(backend, messages);
    // The sign-in answer doubles as the catalogue's data, so the lesson's course is known to the
    // client before the archive loads.
    catalogue.applyCatalogue(signedIn);
    QStringList opened;
    // Both callbacks write to one list, and the capture one adds a prefix. The final comparison
    // therefore also fails if the wrong callback runs or if one runs twice.
    LearningArchive archive({backend, account, catalogue, messages, dialogs,
                             [&](const QString &course, const QString &lesson, qint64 at) {
                                 opened.append(QStringLiteral("%1 %2 %3").arg(course, lesson).arg(at));
                             },
                             [&](const QString &lesson, qint64 at, const QString &job) {
                                 opened.append(QStringLiteral("capture %1 %2 %3").arg(lesson).arg(at).arg(job));
                             }});
    awaitTask(archive.loadArchive());
    QCOMPARE(archive.message(), QString());
    const QList<ArchiveItem> items = archive.itemList();
    const auto bookmark = std::find_if(items.begin(), items.end(),
                                       [](const ArchiveItem &item) { return item.note == QStringLiteral("傅里叶变换对"); });
    QVERIFY(bookmark != items.end());
    // 95,000 ms is 95 s, that is 1 min 35 s. The raw milliseconds must reach the callback
    // unrounded.
    QCOMPARE(bookmark->timeCode(), QStringLiteral("01:35"));
    archive.openItem(*bookmark);
    QCOMPARE(opened, QStringList{QStringLiteral("C27-COMM C27-COMM-L03 95000")});
}

QTEST_GUILESS_MAIN(E2eInteractionsTest)
#include "tst_e2e_interactions.moc"
