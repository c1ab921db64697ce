/*
 * Checks how MpvErrorLog condenses mpv's log into the cause shown behind a failure text. Lines go
 * in through record() with level, prefix and text, and describe() appends the ones kept in
 * brackets. The tests cover what is cut from a line, how many lines stay and which are ignored.
 */
#include "media/mpv_error_log.h"

#include <QtTest>

class MpvErrorLogTest : public QObject
{
    Q_OBJECT

private slots:
    void failureNamesTheCauseWithoutAddresses()
    {
        MpvErrorLog log;
        log.record("error", "ffmpeg", "https: HTTP error 403 Forbidden\n");
        log.record("error", "stream", "Failed to open https://cdn.test/v/a.mp4?sign=abc&t=99.\n");
        // Lines are joined in the order they came. The line break and the closing full stop are
        // dropped, and the whole address, query included, becomes <address>.
        QCOMPARE(log.describe(QStringLiteral("loading failed")),
                 QStringLiteral("loading failed (https: HTTP error 403 Forbidden; Failed to open <address>)"));
    }

    void keepsTheLatestDistinctLines()
    {
        MpvErrorLog log;
        for (const char *line : {"one", "two", "two", "three", "four"})
            log.record("error", "demux", line);
        // The repeated "two" is kept once and only three lines fit, so "four" pushes out "one".
        QCOMPARE(log.describe(QStringLiteral("x")), QStringLiteral("x (two; three; four)"));
        log.clear();
        QVERIFY(log.isEmpty());
        // With nothing recorded the text comes back unchanged, without empty brackets.
        QCOMPARE(log.describe(QStringLiteral("x")), QStringLiteral("x"));
    }

    // ffmpeg reports most HTTP statuses as warnings, followed by mpv's error.
    void warningsAndErrorsTogether()
    {
        MpvErrorLog log;
        log.record("warn", "ffmpeg", "http: HTTP error 500 Internal Server Error");
        log.record("error", "stream", "Failed to open http://127.0.0.1:8443/v.mp4?sign=abc.");
        QCOMPARE(log.describe(QStringLiteral("loading failed")),
                 QStringLiteral("loading failed (http: HTTP error 500 Internal Server Error; Failed to open <address>)"));
    }

    // Missing sound devices and hardware decoders do not stop playback.
    void ignoresComplaintsThatNeverFailASource_data()
    {
        QTest::addColumn<QByteArray>("level");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QByteArray>("text");
        // The level alone does not decide: this is an error, but it comes from an audio output.
        QTest::newRow("audio output") << QByteArray("error") << QByteArray("ao/alsa") << QByteArray("Playback open error");
        // HTTP errors arrive under the same "ffmpeg" prefix and are kept, so here the text has to
        // make the difference.
        QTest::newRow("hardware device") << QByteArray("error") << QByteArray("ffmpeg") << QByteArray("AVHWDeviceContext: Cannot load libcuda.so.1");
        // A warning is no guarantee either: the one from ffmpeg above is kept, this one from "vd"
        // is not.
        QTest::newRow("decoder choice") << QByteArray("warn") << QByteArray("vd") << QByteArray("Could not create device.");
        QTest::newRow("information") << QByteArray("info") << QByteArray("cplayer") << QByteArray("Playing: clip.mp4");
    }
    void ignoresComplaintsThatNeverFailASource()
    {
        QFETCH(QByteArray, level);
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, text);
        MpvErrorLog log;
        log.record(level.constData(), prefix.constData(), text.constData());
        QVERIFY(log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(MpvErrorLogTest)
#include "tst_mpv_error_log.moc"
