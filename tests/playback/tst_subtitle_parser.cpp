/*
 * Fixes how subtitle text becomes cues, from whole SRT, WebVTT and ASS files down to single
 * timestamps and markup. Whole-file cases flatten the parsed list with described, so one string
 * shows times, order and line breaks together. The lookup case parses its own small file first and
 * then asks which text is shown at a position. Input that cannot be read is expected to be skipped
 * or to yield an empty result, not to raise an error.
 */
#include "playback/subtitle_parser.h"

#include <QtTest>

using namespace std::chrono_literals;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

namespace {

// "start-end text" per cue in milliseconds, cues joined by "; ", a cue's lines by "|".
QString described(const QList<SubtitleCue> &cues)
{
    QStringList parts;
    for (const SubtitleCue &cue : cues) {
        // A cue from 1 s to 2.5 s reads "1000-2500 Hello". The text is filled in last, so a
        // percent sign followed by a digit inside it is not taken for a placeholder.
        parts.append(QStringLiteral("%1-%2 %3")
                         .arg(duration_cast<milliseconds>(cue.start).count())
                         .arg(duration_cast<milliseconds>(cue.end).count())
                         .arg(QString(cue.text).replace(u'\n', u'|')));
    }
    return parts.join(QStringLiteral("; "));
}

// The second cue has three text lines, but "<b></b>" is empty once its tags are gone and the line
// disappears, leaving "Red|second line".
const QString srt = QStringLiteral("1\n00:00:01,000 --> 00:00:02,500\nHello\n\n"
                                   "2\n00:00:03,000 --> 00:00:04,000\n<font color=\"red\">Red</font>\n<b></b>\nsecond line\n");
const QString srtCues = QStringLiteral("1000-2500 Hello; 3000-4000 Red|second line");

// The styles section has a Format line of its own, without Start, End or Text. Dialogue fields
// must not be read by that one but by the Format line each row adds under [Events].
const QString assHeader = QStringLiteral("[Script Info]\nTitle: 第一讲\n\n[V4+ Styles]\n"
                                         "Format: Name, Fontname, Fontsize\nStyle: Default,Arial,20\n\n[Events]\n");

} // namespace

class TestSubtitleParser : public QObject
{
    Q_OBJECT
private slots:
    void parsesFiles_data();
    void parsesFiles();
    void timestamps_data();
    void timestamps();
    void cleansMarkup_data();
    void cleansMarkup();
    void cueTextAtPosition_data();
    void cueTextAtPosition();
    void statusTexts();
};

void TestSubtitleParser::parsesFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cues");

    QTest::newRow("SRT") << srt << srtCues;
    // The three SRT rows differ only in line ends and the leading mark, so they share one
    // expectation.
    QTest::newRow("SRT with byte-order mark and CRLF")
        << QChar(0xFEFF) + QString(srt).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) << srtCues;
    QTest::newRow("SRT with old Mac line ends") << QString(srt).replace(u'\n', u'\r') << srtCues;
    // Header, NOTE and STYLE blocks carry no timing and yield nothing. The "intro" identifier and
    // the settings after the end time are dropped as well, and the voice tag goes while its text
    // stays.
    QTest::newRow("WebVTT: header, NOTE, STYLE, settings, minutes:seconds")
        << QStringLiteral("WEBVTT - lesson 1\nKind: captions\n\nNOTE checked by the teacher\nsecond note line\n\n"
                          "STYLE\n::cue { color: yellow }\n\n"
                          "intro\n00:01.000 --> 00:02.000 align:start position:10%\n<v 王老师>先看 &amp; 后练</v>\n\n"
                          "00:00:03.000 --> 00:00:04.000\n第二句\n")
        << "1000-2000 先看 & 后练; 3000-4000 第二句";
    // Only a truly empty line ends a block. The line of three blanks does not split the cue, and
    // it leaves no line in the text either.
    QTest::newRow("blank-looking line inside a block keeps it together")
        << QStringLiteral("00:00:01.000 --> 00:00:02.000\nA\n   \nB\n") << "1000-2000 A|B";
    QTest::newRow("runs of empty lines")
        << QStringLiteral("\n\n\n00:00:01.000 --> 00:00:02.000\nA\n\n\n\n00:00:03.000 --> 00:00:04.000\nB")
        << "1000-2000 A; 3000-4000 B";
    // An end must lie after its start: 1000-1000 and 5000-4000 are dropped, as is the unreadable
    // start. One bad block does not stop the next from being read.
    QTest::newRow("end equal to or before start dropped, neighbours kept")
        << QStringLiteral("00:00:01.000 --> 00:00:01.000\nsame\n\n00:00:05.000 --> 00:00:04.000\nback\n\n"
                          "00:00:xx.000 --> 00:00:07.000\nbad\n\n00:00:08.000 --> 00:00:09.000\nkept\n")
        << "8000-9000 kept";
    // The last block has a valid time, but its text is empty after the tags are removed, so it
    // makes no cue.
    QTest::newRow("timing without text, text without timing skipped")
        << QStringLiteral("1\n00:00:01.000 --> 00:00:02.000\n\n2\nno timing here\n\n3\n00:00:03.000 --> 00:00:04.000\n<i></i>\n")
        << "";
    // The end is the second time, 2000, not the 9000 after the further arrow.
    QTest::newRow("further arrows ignored")
        << QStringLiteral("00:00:01.000 --> 00:00:02.000 --> 00:00:09.000\nA\n") << "1000-2000 A";
    QTest::newRow("sorted by start")
        << QStringLiteral("00:00:05.000 --> 00:00:06.000\nlater\n\n00:00:01.000 --> 00:00:02.000\nearlier\n")
        << "1000-2000 earlier; 5000-6000 later";
    QTest::newRow("neither format") << QStringLiteral("just some text\nwithout any timing\n") << "";
    // The lines stand in reverse order, so this also covers sorting. "01.50" is 1500 ms, the
    // braces vanish and \N becomes a line break.
    QTest::newRow("ASS with the default format, override and line break")
        << assHeader + QStringLiteral("Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                                      "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,后一句\n"
                                      "Dialogue: 0,0:00:01.50,0:00:02.75,Default,,0,0,0,,{\\an8}第一句\\N第二句\n")
        << "1500-2750 第一句|第二句; 3000-4000 后一句";
    // Text is the fifth field here, so the line is split at its first four commas and the rest
    // stays whole.
    QTest::newRow("ASS with a short format keeps commas in the text")
        << assHeader + QStringLiteral("Format: Layer, Start, End, Style, Text\n"
                                      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,Hello, world, again\n")
        << "1000-2000 Hello, world, again";
    // The default order has ten fields with Text last, so "Hi" follows the ninth comma.
    QTest::newRow("ASS without a Format line uses the default order")
        << QStringLiteral("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi\n") << "1000-2000 Hi";
    // The first line has four fields where the default order needs ten. The second matches its
    // Format line, but that names no Text.
    QTest::newRow("ASS lines with too few fields or no text field skipped")
        << QStringLiteral("Dialogue: 0,0:00:01.00,0:00:02.00,Default\n"
                          "Format: Layer, Start, End\nDialogue: 0,0:00:03.00,0:00:04.00\n")
        << "";
    // The word alone must not turn an SRT file into ASS, or this cue would be lost.
    QTest::newRow("SRT whose text begins with Dialogue:")
        << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nDialogue: 说话\n") << "1000-2000 Dialogue: 说话";
}

void TestSubtitleParser::parsesFiles()
{
    QFETCH(QString, text);
    QFETCH(QString, cues);
    QCOMPARE(described(parseSubtitles(text)), cues);
}

void TestSubtitleParser::timestamps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("ms"); // -1: not a timestamp

    QTest::newRow("SRT comma") << "00:00:01,000" << 1000LL;
    QTest::newRow("minutes:seconds") << "00:01.000" << 1000LL;
    // 1 × 3,600,000 + 2 × 60,000 + 3 × 1,000 + 4 = 3,723,004.
    QTest::newRow("hours") << "1:02:03.004" << 3'723'004LL;
    // Digits after the point are a decimal fraction, not a count of milliseconds: 5 and 50 both
    // mean 500 ms, and digits past the third are cut off, so 1234 gives 123.
    QTest::newRow("fraction 5") << "0:00:01.5" << 1500LL;
    QTest::newRow("fraction 50 (ASS centiseconds)") << "0:00:01.50" << 1500LL;
    QTest::newRow("fraction 1234") << "00:00:01.1234" << 1123LL;
    QTest::newRow("no fraction") << "00:00:05" << 5000LL;
    QTest::newRow("empty fraction") << "00:05." << 5000LL;
    // Reading stops at the first blank after the time, which lets a WebVTT timing line be passed
    // on with its settings.
    QTest::newRow("cue settings after it") << "00:01.000 align:start" << 1000LL;
    QTest::newRow("blanks and byte-order mark") << QString(QChar(0xFEFF)) + "  00:00:02.000 " << 2000LL;
    QTest::newRow("seconds above 59 accepted") << "00:90.000" << 90'000LL;
    // Two or three parts make a timestamp; one or four do not.
    QTest::newRow("a single number") << "5" << -1LL;
    QTest::newRow("four parts") << "1:2:3:4" << -1LL;
    QTest::newRow("empty") << "" << -1LL;
    QTest::newRow("letters in seconds") << "00:0x.000" << -1LL;
    QTest::newRow("letters in fraction") << "00:01.5x" << -1LL;
    QTest::newRow("letters in minutes") << "aa:01.000" << -1LL;
    QTest::newRow("letters in hours") << "h:00:01.000" << -1LL;
    // Outer blanks are tolerated, but one between the parts makes the time invalid.
    QTest::newRow("blank inside") << "00: 01.000" << -1LL;
}

void TestSubtitleParser::timestamps()
{
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    const std::optional<milliseconds> parsed = parseTimestamp(text);
    // An empty optional becomes -1, a value that no valid time in the table has.
    QCOMPARE(parsed ? parsed->count() : -1LL, ms);
}

void TestSubtitleParser::cleansMarkup_data()
{
    QTest::addColumn<bool>("ass");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");

    // Tags go before entities are decoded; the other way round, "&lt;c&gt;" would become a tag and
    // be lost.
    QTest::newRow("tags and entities") << false << " <c.yellow>a&nbsp;b</c> &lt;c&gt; " << "a b <c>";
    // "&amp;lt;" turns into "&lt;" and then "<", so "&amp;" has to be decoded before the others.
    QTest::newRow("escaped entity decodes once more") << false << "&amp;lt;b&amp;gt;" << "<b>";
    QTest::newRow("only a tag") << false << "<i></i>" << "";
    QTest::newRow("empty brackets are no tag") << false << "a<>b<i>c</i>" << "a<>bc";
    // The tag runs from the first "<" to the first ">", so "<a<b>" is removed and "c> d" remains.
    QTest::newRow("tag reaches the first closer") << false << "<a<b>c> d" << "c> d";
    QTest::newRow("unclosed tag kept") << false << "1 < 2" << "1 < 2";
    // \h becomes a blank, \n and \N a line break. The doubled \N would leave an empty line, which
    // is dropped. Angle-bracket tags are removed from ASS text too.
    QTest::newRow("ASS overrides and escapes")
        << true << "{\\an8}{\\i1}One\\hTwo\\nThree{\\i0}\\N\\N<i>Four</i>" << "One Two\nThree\nFour";
    QTest::newRow("ASS unclosed override kept") << true << "{open text" << "{open text";
    // Unlike "<>" in the other formats, an empty pair of braces is removed; the last brace has no
    // closer and stays.
    QTest::newRow("ASS empty override removed") << true << "{\\b1}{}A{" << "A{";
}

void TestSubtitleParser::cleansMarkup()
{
    QFETCH(bool, ass);
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    QCOMPARE(ass ? cleanAssText(text) : stripMarkup(text), cleaned);
}

void TestSubtitleParser::cueTextAtPosition_data()
{
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<QString>("text");

    QTest::newRow("before the first") << 999LL << "";
    QTest::newRow("start is inside") << 1000LL << "long";
    // At 2500 both "long" (1000-5000) and "short" (2000-3000) are running, and the one that began
    // first is shown.
    QTest::newRow("overlap: earlier start wins") << 2500LL << "long";
    // A cue covers its start but not its end, so cues that touch never overlap.
    QTest::newRow("end is outside") << 5000LL << "";
    QTest::newRow("a later cue after a gap") << 6000LL << "late";
}

void TestSubtitleParser::cueTextAtPosition()
{
    QFETCH(qint64, positionMs);
    QFETCH(QString, text);
    const QList<SubtitleCue> cues =
        parseSubtitles(QStringLiteral("00:00:01.000 --> 00:00:05.000\nlong\n\n00:00:02.000 --> 00:00:03.000\nshort\n\n"
                                      "00:00:06.000 --> 00:00:07.000\nlate\n"));
    QCOMPARE(cueTextAt(cues, milliseconds(positionMs)), text);
}

void TestSubtitleParser::statusTexts()
{
    // Zero cues gets a text of its own instead of a count of 0.
    QCOMPARE(subtitleStatusText(0), QStringLiteral("字幕未解析"));
    QCOMPARE(subtitleStatusText(128), QStringLiteral("字幕 128 条"));
    // The fetcher tests compare against this constant by name; its wording is fixed here.
    QCOMPARE(subtitleLoadFailedText, QStringLiteral("字幕加载失败"));
}

QTEST_GUILESS_MAIN(TestSubtitleParser)
#include "tst_subtitle_parser.moc"
