/*
 * Tests the transcript beside a lesson: following the spoken cue, searching, turning a cue into a
 * note, and a lesson without subtitles. Each test of the transcript builds a Study, waits for it
 * to be ready and then works on the Transcript owned by its interactions. Time comes from the
 * page's clock, so positions and the 5 s quiet time can be checked closely without real waiting.
 * Query matching is tested apart from this, on TranscriptQuery alone.
 */
#include "screens/study_fixture.h"
#include "screens/transcript_query.h"
#include "support/model_cell.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using namespace player_fixture;
using study_fixture::Study;

namespace {

// Thirty cues of two seconds each: "第0句" from 0 s, "第1句" from 2 s, …; "积分" is said in
// the cues 1, 4 and 7.
QList<SubtitleCue> lectureCues()
{
    QList<SubtitleCue> cues;
    for (int i = 0; i < 30; ++i) {
        const QString extra = (i == 1 || i == 4 || i == 7) ? QStringLiteral("，讲积分") : QString();
        // Each cue ends where the next begins, so there is no gap in which no cue is spoken during
        // the first 60 s.
        cues.append({std::chrono::seconds(2 * i), std::chrono::seconds(2 * i + 2),
                     QStringLiteral("第%1句").arg(i) + extra});
    }
    return cues;
}

} // namespace

class TranscriptTest : public QObject
{
    Q_OBJECT

private slots:
    void followsScrollsAndResumes_data();
    void followsScrollsAndResumes();
    void queryMatchesCharacters_data();
    void queryMatchesCharacters();
    void searchStepsThroughMatches();
    void cueBecomesANote();
    void lessonWithoutSubtitlesHasNoTranscript();
};

void TranscriptTest::followsScrollsAndResumes_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("spokenRow");
    QTest::addColumn<bool>("following");
    QTest::addColumn<QList<int>>("scrolls");

    // The test runs 300 ms before the steps, so this row ends near 5.3 s, inside cue 2 (4 s to 6
    // s). Rows 1 and 2 are each scrolled to once on the way.
    QTest::newRow("follows the lesson") << QStringList{"wait 5000"} << 2 << true << QList<int>{1, 2};
    QTest::newRow("a scroll stops following")
        << QStringList{"scroll", "wait 4000"} << 2 << false << QList<int>{};
    // The second scroll restarts the quiet time: 7.9 s have passed since the first one, but only
    // 4.9 s since the last. The lesson itself went on to about 8.2 s, which is cue 4.
    QTest::newRow("still away just under 5 s after the last scroll")
        << QStringList{"scroll", "wait 3000", "scroll", "wait 4900"} << 4 << false << QList<int>{};
    // Following resumes 5 s after the second scroll, near 8.3 s. Cue 4 is already spoken then, so
    // one jump leads straight to it and the cues passed meanwhile are not scrolled to.
    QTest::newRow("back 5 s after the last scroll")
        << QStringList{"scroll", "wait 3000", "scroll", "wait 5100"} << 4 << true << QList<int>{4};
    QTest::newRow("back at once on request")
        << QStringList{"scroll", "wait 2500", "now"} << 1 << true << QList<int>{1};
    // The lesson plays on into cue 1, but the view stays on the match at row 12, so the only
    // scroll is the one to the match.
    QTest::newRow("a match is shown instead of the spoken cue")
        << QStringList{"search 第12句", "wait 3000"} << 1 << false << QList<int>{12};
    // The blank at the end of the last step is needed: without it the step would match no branch
    // and fail the test. The argument after it is empty, which clears the query.
    QTest::newRow("clearing the search follows again")
        << QStringList{"search 第12句", "wait 2500", "search "} << 1 << true << QList<int>{12, 1};
    // Cue 10 starts at 20 s, and one more second stays within it. The click also ends the pause
    // that the scroll before it began.
    QTest::newRow("a click seeks there and follows")
        << QStringList{"scroll", "click 10", "wait 1000"} << 10 << true << QList<int>{10};
}

// The spoken cue is followed while the lesson plays, not while the student looks elsewhere,
// and comes back into view after a quiet time or when asked.
void TranscriptTest::followsScrollsAndResumes()
{
    QFETCH(QStringList, steps);
    QFETCH(int, spokenRow);
    QFETCH(bool, following);
    QFETCH(QList<int>, scrolls);

    Study study(course(), lectureCues());
    QVERIFY(study.ready());
    Transcript &transcript = *study.interactions->transcript();
    QVERIFY(transcript.available());
    study.page.clock.runFor(300ms); // the first report of the position
    QCOMPARE(transcript.spokenRow(), 0);
    // Created only after the position has settled on row 0, so that scrolls from opening the
    // lesson don't enter the expected lists.
    QSignalSpy scrolled(&transcript, &Transcript::scrollRequested);

    for (const QString &step : steps) {
        // Takes everything after the first blank, "5000" from "wait 5000". Steps of a single word
        // get an empty argument.
        const QString argument = step.section(QLatin1Char(' '), 1);
        if (step.startsWith(QLatin1String("wait ")))
            study.page.clock.runFor(std::chrono::milliseconds(argument.toInt()));
        else if (step == QLatin1String("scroll"))
            transcript.studentScrolled();
        else if (step == QLatin1String("now"))
            transcript.followNow();
        else if (step.startsWith(QLatin1String("search ")))
            transcript.setQuery(argument);
        else if (step.startsWith(QLatin1String("click ")))
            transcript.seekTo(argument.toInt());
        else
            QFAIL(qPrintable(step));
    }

    QCOMPARE(transcript.spokenRow(), spokenRow);
    QCOMPARE(transcript.following(), following);
    QList<int> rows;
    for (const QList<QVariant> &signal : std::as_const(scrolled))
        rows.append(signal.first().toInt());
    QCOMPARE(rows, scrolls);
}

void TranscriptTest::queryMatchesCharacters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");

    QTest::newRow("chinese") << "傅里叶" << "今天讲傅里叶变换" << true;
    QTest::newRow("other characters") << "变换" << "变化" << false;
    // Blanks in the query are left out of the comparison, so it matches a text that has the same
    // characters without a gap.
    QTest::newRow("white space ignored") << "傅里叶 变换" << "傅里叶变换的性质" << true;
    QTest::newRow("latin case") << "fourier" << "Fourier Transform" << true;
    // Two foldings work together here: full-width letters count as their plain forms, and capitals
    // as small letters.
    QTest::newRow("full-width latin") << "ＦＦＴ" << "快速算法 fft" << true;
    QTest::newRow("full-width digits") << "２０２６" << "2026 年真题" << true;
    // A query with nothing to look for matches no text, instead of being found in every one. The
    // next row holds the same for a query of white space only.
    QTest::newRow("empty query") << "" << "任何一句" << false;
    QTest::newRow("ideographic space only") << "\u3000" << "任何一句" << false;
}

void TranscriptTest::queryMatchesCharacters()
{
    QFETCH(QString, query);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    QCOMPARE(TranscriptQuery(query).matches(text), matches);
}

// The matches are marked in the list and visited in order, round the end both ways.
void TranscriptTest::searchStepsThroughMatches()
{
    Study study(course(), lectureCues());
    QVERIFY(study.ready());
    Transcript &transcript = *study.interactions->transcript();
    TranscriptModel &model = *transcript.cues();

    transcript.setQuery(QStringLiteral("积分"));
    QCOMPARE(transcript.matchCount(), 3);
    // Setting the query already selects the first match, without a call to nextMatch.
    QCOMPARE(transcript.matchRow(), 1);
    QCOMPARE(transcript.matchText(), QStringLiteral("第 1/3 处"));
    QCOMPARE(modelCell(model, 4, "matched").toBool(), true);
    QCOMPARE(modelCell(model, 5, "matched").toBool(), false);
    // Cue 4 starts at 2 × 4 = 8 s.
    QCOMPARE(modelCell(model, 4, "timeCode").toString(), QStringLiteral("00:08"));

    transcript.nextMatch();
    QCOMPARE(transcript.matchRow(), 4);
    // From row 4 the first step back reaches row 1, and the second goes round the start to the
    // last match, row 7.
    transcript.previousMatch();
    transcript.previousMatch();
    QCOMPARE(transcript.matchRow(), 7);
    QCOMPARE(transcript.matchText(), QStringLiteral("第 3/3 处"));
    transcript.nextMatch();
    QCOMPARE(transcript.matchRow(), 1);

    // A query without matches must also take the marks of the previous one off the list, as row 4
    // shows below.
    transcript.setQuery(QStringLiteral("微分"));
    QCOMPARE(transcript.matchRow(), -1);
    QCOMPARE(transcript.matchText(), QStringLiteral("没有找到"));
    QCOMPARE(modelCell(model, 4, "matched").toBool(), false);
    // Having no query is told apart from finding nothing: the text is empty instead of "没有找到".
    transcript.setQuery(QString());
    QCOMPARE(transcript.matchText(), QString());
}

// "记为笔记" opens the note editor with the cue's text; what the student keeps is saved at
// the cue's start through the notes flow, and a cancelled editor saves nothing.
void TranscriptTest::cueBecomesANote()
{
    Study study(course(), lectureCues());
    // Scripted before the lesson is opened, so the answer is in place when the note is saved.
    study.page.script.answer(QStringLiteral("saveLessonNote"), Json{{"success", true}, {"noteId", "n-7"}});
    QVERIFY(study.ready());
    Transcript &transcript = *study.interactions->transcript();
    TextPrompt &prompt = *study.interactions->prompt();

    transcript.noteFrom(4);
    QVERIFY(prompt.isOpen());
    QCOMPARE(prompt.title(), QStringLiteral("记为笔记"));
    QCOMPARE(prompt.text(), QStringLiteral("第4句，讲积分"));
    prompt.cancel();
    // Gives a wrongly sent note time to show up before the count is checked.
    study.page.clock.runFor(1s);
    QCOMPARE(study.page.script.sendCount(QStringLiteral("saveLessonNote")), 0);

    transcript.noteFrom(4);
    prompt.save(QStringLiteral("积分的定义（重点）"));
    // The entry appears some time after save() returns, so the clock runs until the lesson lists
    // it.
    QVERIFY(study.page.clock.runUntil([&] { return !study.lesson().timelineEntries().isEmpty(); }, 5s));
    const Json sent = study.page.script.sentFor(QStringLiteral("saveLessonNote")).last();
    // The note is placed at the start of cue 4, 8000 ms, and not at the position being played.
    QCOMPARE(sent.value("positionMs", 0), 8000);
    QCOMPARE(textOf(sent, "content"), QStringLiteral("积分的定义（重点）"));
    const TimelineEntry note = study.lesson().timelineEntries().first();
    QCOMPARE(note.id, QStringLiteral("n-7"));
    QCOMPARE(note.position, 8s);
}

void TranscriptTest::lessonWithoutSubtitlesHasNoTranscript()
{
    Study study;
    QVERIFY(study.ready());
    Transcript &transcript = *study.interactions->transcript();
    QVERIFY(!transcript.available());
    QCOMPARE(transcript.cues()->count(), 0);
    QCOMPARE(transcript.spokenRow(), -1);
}

QTEST_GUILESS_MAIN(TranscriptTest)
#include "tst_transcript.moc"
