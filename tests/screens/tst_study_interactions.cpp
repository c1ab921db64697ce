/*
 * Drives the study page and its full-screen page through a Study fixture and checks the danmaku,
 * the send bar, the flashes and the notes export. Time is the fixture's clock, so answers and
 * timers move on when a test runs it, except for the export's worker thread. Answers are scripted
 * by operation name before the request, and send counts show what went out. Tests enter full
 * screen before they touch that page's objects. Both pages share one visibility flag, while the
 * full-screen page keeps its own copy of the comments.
 */
#include "screens/study_fixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using namespace player_fixture;
using study_fixture::Study;

namespace {

// One step on the full-screen page.
void perform(Study &study, const QString &step)
{
    // Steps are the words used in the barRules rows. "switch" and "D" both flip the band, one
    // directly and one through the page's key handling. For "wait 4000", mid(5) drops the five
    // characters of "wait " and leaves 4000 ms for the clock. An unknown word fails the test, so a
    // misspelt row cannot pass unnoticed.
    FullScreenDanmaku &danmaku = study.fullScreen();
    if (step == QLatin1String("bar"))
        danmaku.toggleBar();
    else if (step == QLatin1String("close"))
        danmaku.closeBar();
    else if (step == QLatin1String("switch"))
        danmaku.toggleVisible();
    else if (step == QLatin1String("D"))
        study.fullScreenLayer().handleKey(Qt::Key_D);
    else if (step == QLatin1String("more"))
        study.fullScreenLayer().toggleMorePanel();
    else if (step == QLatin1String("tap"))
        study.fullScreenLayer().toggleControls();
    else if (step.startsWith(QLatin1String("wait ")))
        study.page.clock.runFor(std::chrono::milliseconds(step.mid(5).toInt()));
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}

} // namespace

// Each test and each data row builds its own Study, so scripted answers and send counts do not
// carry over.
class StudyInteractionsTest : public QObject
{
    Q_OBJECT

private slots:
    // "导出笔记" writes the notes tab's entries as they stand, never a list still loading.
    void exportNotesOfTheLesson()
    {
        Study study;
        // Scripted before the clock first runs, so the page's first load already gets this note.
        study.page.script.answer(QStringLiteral("listLessonInteractions"),
                                 Json{{"success", true},
                                      {"notes", Json::array({{{"positionMs", 12000}, {"content", "积分的定义"}, {"id", "a"}}})}});
        // The load is under way before the clock has moved, which gives the first export its
        // "still loading" case.
        QVERIFY(study.lesson().loading());
        study.interactions->exportNotes();
        QCOMPARE(study.page.messages.text(), StudyInteractions::notesLoadingText);
        QVERIFY(study.ready());

        study.interactions->exportNotes();
        // The file is written on a worker thread, in real time.
        QTRY_VERIFY(!study.interactions->notesExport()->busy());
        QDir documents(study.folder.filePath(QStringLiteral("Documents/VELTRANO")));
        // Exactly one file also proves that the export refused during loading wrote nothing.
        const QStringList files = documents.entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(documents.filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The position 12000 ms is written as 00:12, below a heading with the lesson's title.
        QVERIFY(text.contains(QStringLiteral("## 第1讲\n\n- **00:12** 笔记：积分的定义\n")));
        QVERIFY(study.page.messages.text().startsWith(QStringLiteral("笔记已导出到 ")));
    }

    // The lesson's interactions load with the page and follow its lesson.
    void followsTheLesson()
    {
        Study study;
        QVERIFY(study.ready());
        QCOMPARE(study.lesson().lessonId(), QStringLiteral("L1"));
        QCOMPARE(study.lesson().bandComments(), (QStringList{"一", "二", "三", "四", "五"}));
        // Taken as a baseline, so the checks below count only loads that come after the page is
        // ready.
        const int loads = study.page.script.sendCount(QStringLiteral("listLessonInteractions"));
        study.page.clock.runFor(30s); // progress reports change the lesson's record, not the lesson
        QCOMPARE(study.page.script.sendCount(QStringLiteral("listLessonInteractions")), loads);
        // Starts the coroutine without waiting for it; the empty callback is there because the
        // result is not needed. The clock runs below carry it forward.
        QCoro::connect(study.page.controller->selectLesson(1), study.page.controller.get(), [] {});
        // Waits for the new id first and for the end of loading second. Loading alone would
        // already be false for the old lesson, and the test would go on too early.
        QVERIFY(study.page.clock.runUntil([&] { return study.lesson().lessonId() == QLatin1String("L2"); }, 5s));
        QVERIFY(study.page.clock.runUntil([&] { return !study.lesson().loading(); }, 5s));
        QCOMPARE(study.page.script.sendCount(QStringLiteral("listLessonInteractions")), loads + 1);
    }

    // A course without lessons plays a stand-in lesson that has no id: the interactions
    // still name it, and nothing is loaded or posted for it.
    void lessonWithoutIdIsNamed()
    {
        // course(0) gives a record without lessons, so the title has to come from its text. The
        // "当前课节：" prefix is cut off and "课程目录已同步" remains.
        CourseRecord empty = course(0);
        empty.currentLessonText = QStringLiteral("当前课节：课程目录已同步");
        empty.firstLessonPlayUrl = QStringLiteral("https://media.test/first.mp4");
        Study study(empty);
        QVERIFY(study.page.runUntilReady());
        QCOMPARE(study.lesson().lessonTitle(), QStringLiteral("课程目录已同步"));
        QCOMPARE(study.lesson().lessonId(), QString());
        QCOMPARE(study.page.script.sendCount(QStringLiteral("listLessonInteractions")), 0);
    }

    // D on the study page flips the band and stores it; on the full-screen page it flips
    // that page's copy and the study page's flag together.
    void keyDOnBothPages()
    {
        Study study;
        QVERIFY(study.ready());
        // The study page's flag, held by reference so the same object can be checked after D is
        // pressed on either page.
        DanmakuVisibility &visibility = *study.interactions->danmaku();
        QVERIFY(study.controls->stage()->handleKey(Qt::Key_D));
        QVERIFY(!visibility.visible());
        // The preference reaches the file some time after the key, so the clock runs until it
        // reads "off".
        QVERIFY(study.page.clock.runUntil([&] { return study.preferenceFile() == "off"; }, 5s));
        QVERIFY(study.enterFullScreen());
        // Entering full screen takes over the hidden state instead of starting with the band on.
        QVERIFY(!study.fullScreen().visible());
        QVERIFY(study.fullScreenLayer().handleKey(Qt::Key_D));
        QVERIFY(study.fullScreen().visible() && visibility.visible());
        QVERIFY(study.page.clock.runUntil([&] { return study.preferenceFile() == "on"; }, 5s));
    }

    // A lesson chosen on the full-screen page: the page's copy becomes the new lesson's
    // comments once they have loaded.
    void fullScreenCopyFollowsALessonSwitch()
    {
        Study study;
        QVERIFY(study.ready());
        QVERIFY(study.enterFullScreen());
        QCOMPARE(study.fullScreen().comments().size(), 5);
        // Replaces the answer after the first lesson has loaded its five comments, so only the
        // second lesson's load receives it.
        study.page.script.answer(QStringLiteral("listLessonInteractions"),
                                 Json{{"success", true}, {"danmaku", Json::array({{{"content", "第二讲"}}})}});
        QCoro::connect(study.page.controller->selectLesson(1), study.page.controller.get(), [] {});
        // Both conditions are needed: the id can change while the comments are still loading, and
        // the old lesson is not loading either.
        QVERIFY(study.page.clock.runUntil([&] { return study.lesson().lessonId() == QLatin1String("L2")
                                                        && !study.lesson().loading(); }, 5s));
        QCOMPARE(study.fullScreen().comments(), QStringList{QStringLiteral("第二讲")});
    }

    // The bar's open and close rules and the controls it keeps up while it is open.
    void barRules_data()
    {
        // Each row plays its steps in order and gives the state expected after the last one. The
        // bar, the controls and the band are separate columns because closing one does not always
        // hide the others.
        QTest::addColumn<bool>("startHidden");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("barOpen");
        QTest::addColumn<bool>("controlsVisible");
        QTest::addColumn<bool>("bandVisible");

        QTest::newRow("发弹幕 shows the controls and opens it") << false << QStringList{"bar"} << true << true << true;
        QTest::newRow("it closes the 更多 panel") << false << QStringList{"more", "bar"} << true << true << true;
        QTest::newRow("更多 closes it") << false << QStringList{"bar", "more"} << false << true << true;
        QTest::newRow("收起弹幕 closes it") << false << QStringList{"bar", "bar"} << false << true << true;
        // Ten seconds is well past the 4 s after which controls hide, so they stay only because
        // the bar is open. The next row closes the bar after the same wait, and 4000 ms later the
        // controls are gone.
        QTest::newRow("an open bar keeps the controls") << false << QStringList{"bar", "wait 10000"} << true << true << true;
        QTest::newRow("closed, the controls hide 4 s later")
            << false << QStringList{"bar", "wait 10000", "close", "wait 4000"} << false << false << true;
        QTest::newRow("a tap hides the controls and closes it") << false << QStringList{"bar", "tap"} << false << false
                                                                << true;
        QTest::newRow("hiding the band closes it") << false << QStringList{"bar", "switch"} << false << true << false;
        QTest::newRow("D hides the band and closes it") << false << QStringList{"bar", "D"} << false << true << false;
        // The only row that starts with the band hidden: opening the bar has to switch it on for
        // both pages.
        QTest::newRow("opening it switches a hidden band on") << true << QStringList{"bar"} << true << true << true;
    }
    void barRules()
    {
        QFETCH(bool, startHidden);
        QFETCH(QStringList, steps);
        QFETCH(bool, barOpen);
        QFETCH(bool, controlsVisible);
        QFETCH(bool, bandVisible);

        Study study;
        QVERIFY(study.ready());
        // Toggled before entering full screen, so the page starts from the hidden state.
        if (startHidden)
            study.interactions->danmaku()->toggle();
        QVERIFY(study.enterFullScreen());
        // Created after entering and before the steps, so it records only focus releases caused by
        // the steps.
        QSignalSpy focusReleased(&study.fullScreen(), &FullScreenDanmaku::focusReleased);
        for (const QString &step : steps)
            perform(study, step);
        QCOMPARE(study.fullScreen().barOpen(), barOpen);
        QCOMPARE(study.fullScreenLayer().isVisible(), controlsVisible);
        QCOMPARE(study.fullScreen().visible(), bandVisible);
        // Both pages have to agree after every row, whichever of them was acted on.
        QCOMPARE(study.interactions->danmaku()->visible(), bandVisible);
        // However the bar was closed, it must have given up the focus at least once.
        if (!barOpen)
            QVERIFY(!focusReleased.isEmpty());
    }

    // The bar sends through the study page: busy while out, then its own copy takes the text
    // (even one held for moderation) and the flash shows on the full-screen page.
    void barSends_data()
    {
        // "ok" stands for the sent signal, the closed bar and the text in the page's own copy.
        // "onStudyPage" is separate because a held comment counts as sent but is not added to the
        // study page's list.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("flashed");
        QTest::addColumn<bool>("onStudyPage");

        QTest::newRow("sent") << QByteArray(R"({"success":true})") << true << "弹幕已发送" << true;
        QTest::newRow("held") << QByteArray(R"({"success":true,"status":"pending"})") << true
                              << "弹幕已提交，审核通过后显示" << false;
        QTest::newRow("refused") << QByteArray(R"({"success":false,"msg":"弹幕太长"})") << false << "弹幕太长" << false;
    }
    // Sends a blank text, a valid one and a further one while busy, and expects a single request
    // from the three.
    void barSends()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, ok);
        QFETCH(QString, flashed);
        QFETCH(bool, onStudyPage);

        Study study;
        QVERIFY(study.ready());
        study.page.script.answer(QStringLiteral("sendDanmaku"), Json::parse(answer.toStdString()));
        QVERIFY(study.enterFullScreen());
        FullScreenDanmaku &danmaku = study.fullScreen();
        QCOMPARE(danmaku.comments(), study.lesson().bandComments());
        danmaku.toggleBar();
        QSignalSpy sent(&danmaku, &FullScreenDanmaku::sent);

        // Blank text is dropped before any request and does not make the bar busy.
        danmaku.send(QStringLiteral("   "));
        QCOMPARE(study.page.script.sendCount(QStringLiteral("sendDanmaku")), 0);
        danmaku.send(QStringLiteral(" 好 "));
        QVERIFY(danmaku.busy());
        // Arrives while the first is still out and is dropped, not queued, so the count below
        // stays at 1.
        danmaku.send(QStringLiteral("又一条"));
        QVERIFY(study.page.clock.runUntil([&] { return !danmaku.busy(); }, 5s));
        QCOMPARE(study.page.script.sendCount(QStringLiteral("sendDanmaku")), 1);

        FeedbackFlash &flash = *study.interactions->fullScreenFlash();
        QVERIFY(flash.shown());
        QCOMPARE(flash.message(), flashed);
        // The outcome belongs to the page it was sent from, so the study page's flash must stay
        // hidden.
        QVERIFY(!study.interactions->flash()->shown());
        QCOMPARE(sent.size(), int(ok));
        // Success closes the bar; a refusal leaves it open.
        QCOMPARE(danmaku.barOpen(), !ok);
        // A sent text goes to the front without its spaces, so " 好 " becomes "好". After a refusal
        // the first entry is still "一".
        QCOMPARE(danmaku.comments().value(0), ok ? QStringLiteral("好") : QStringLiteral("一"));
        QCOMPARE(study.lesson().comments().value(0), onStudyPage ? QStringLiteral("好") : QStringLiteral("一"));
    }

    // Outcomes flash on the study page; failures also go to the message bar.
    void studyPageFlashes()
    {
        Study study;
        QVERIFY(study.ready());
        study.page.script.answer(QStringLiteral("sendDanmaku"), Json{{"success", true}});
        study.interactions->sendDanmaku(QStringLiteral("  "));
        QCOMPARE(study.page.script.sendCount(QStringLiteral("sendDanmaku")), 0);
        study.interactions->sendDanmaku(QStringLiteral("好"));
        QVERIFY(study.page.clock.runUntil([&] { return study.interactions->flash()->shown(); }, 5s));
        QCOMPARE(study.interactions->flash()->message(), QStringLiteral("弹幕已发送"));
        // A success shows only as a flash, so the message bar has to stay empty.
        QCOMPARE(study.page.messages.text(), QString());
        // The flash must be gone 850 ms later. This also makes the next wait meaningful, as it can
        // then end only on a new flash.
        study.page.clock.runFor(850ms);
        QVERIFY(!study.interactions->flash()->shown());

        // Puts the page in a signed-out state by clearing both the client's phone and the
        // published account; the next send must then fail with the sign-in message.
        study.page.backend.setAccountPhone(QString());
        study.page.account.publish({});
        study.interactions->sendDanmaku(QStringLiteral("好"));
        QVERIFY(study.page.clock.runUntil([&] { return study.interactions->flash()->shown(); }, 5s));
        QCOMPARE(study.page.messages.text(), QStringLiteral("请先登录后再发送弹幕"));
    }
};

// Unlike a guiless main, this one creates a GUI application object when the Qt Gui or Widgets
// module is linked.
QTEST_MAIN(StudyInteractionsTest)
#include "tst_study_interactions.moc"
