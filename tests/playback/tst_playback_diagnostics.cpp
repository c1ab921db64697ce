/*
 * Checks the report text built from a version, a lesson id, a request id, a time and an error
 * text, and tests two helpers on their own: the timestamp and the choice of the error source. The
 * expected times are local, so the zone must be fixed before any of them is formatted;
 * initTestCase does that, and Qt Test runs it ahead of the other slots. The table-driven slots
 * take their rows from the function of the same name ending in _data.
 */
#include "playback/playback_diagnostics.h"

#include <QtTest>

#include <ctime>

using namespace std::chrono;

namespace {

// 2026-12-15T14:00:36.123Z plus the given microseconds.
system_clock::time_point sampleTime(qint64 extraMicros = 0)
{
    return system_clock::time_point(milliseconds(1'797'343'236'123) + microseconds(extraMicros));
}

} // namespace

class TestPlaybackDiagnostics : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sevenLines();
    void timestampInLocalTime_data();
    void timestampInLocalTime();
    void stateSource_data();
    void stateSource();
};

void TestPlaybackDiagnostics::initTestCase()
{
    // A zone eight hours east of UTC, so that the local conversion shows.
    qputenv("TZ", "Asia/Shanghai");
    // Makes the C library read TZ again, since a changed variable need not reach a zone it has
    // already loaded. From here on 14:00:36 UTC shows as 22:00:36.
    tzset();
}

void TestPlaybackDiagnostics::sevenLines()
{
    const QString text = playbackDiagnosticsText(
        "1.1.15", "L-42", "", sampleTime(),
        "HTTP 403 for https://cdn.example.com/v/L-42/seg-7.ts?token=s3cr3t");
    // An empty request id still gets its line, so the count stays at seven. The address and its
    // query do not appear: the 403 is turned into a fixed wording with its code.
    QCOMPARE(text.split(u'\n'),
             QStringList({"版本：1.1.15", "平台：windows", "课节：L-42", "授权请求：",
                          "时间：2026-12-15T22:00:36.123", "播放器：标准播放器",
                          "状态：播放地址失效或被拒绝，请点重试刷新授权（PLAYBACK_URL_REJECTED）"}));

    // A refusal shown with its request id is classified: the id stays on its own line.
    const QString refused = playbackDiagnosticsText("1.1.15", "L-42", "req-9", sampleTime(),
                                                    "课节未开放\n诊断：LESSON_LOCKED · req-9");
    QCOMPARE(refused.count(QStringLiteral("req-9")), 1);
    QVERIFY(refused.endsWith(QStringLiteral("状态：视频播放失败，请重试；持续失败请联系班主任（PLAYBACK_UNKNOWN）")));
    QVERIFY(!refused.endsWith(u'\n'));
}

void TestPlaybackDiagnostics::timestampInLocalTime_data()
{
    QTest::addColumn<qint64>("extraMicros");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole milliseconds") << 0LL << "2026-12-15T22:00:36.123";
    // The fraction has three digits for whole milliseconds and six otherwise, padded with zeros:
    // 123 ms plus 4 µs gives .123004.
    QTest::newRow("microseconds") << 456LL << "2026-12-15T22:00:36.123456";
    QTest::newRow("microseconds with leading zeros") << 4LL << "2026-12-15T22:00:36.123004";
}

void TestPlaybackDiagnostics::timestampInLocalTime()
{
    QFETCH(qint64, extraMicros);
    QFETCH(QString, text);
    QCOMPARE(diagnosticsTimestamp(sampleTime(extraMicros)), text);
}

void TestPlaybackDiagnostics::stateSource_data()
{
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QString>("engineError");
    QTest::addColumn<QString>("source");
    QTest::newRow("error text first") << "shown" << "engine" << "shown";
    QTest::newRow("then the engine") << "" << "engine" << "engine";
    QTest::newRow("else unknown") << "" << "" << "unknown";
}

void TestPlaybackDiagnostics::stateSource()
{
    QFETCH(QString, errorText);
    QFETCH(QString, engineError);
    QFETCH(QString, source);
    QCOMPARE(diagnosticsStateSource(errorText, engineError), source);
}

QTEST_GUILESS_MAIN(TestPlaybackDiagnostics)
#include "tst_playback_diagnostics.moc"
