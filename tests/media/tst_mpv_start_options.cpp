/*
 * Checks how the backend's JSON options become mpv settings: the decoder list gives hwdec and
 * fastSeek gives exactSeeks. Each row is JSON text that is parsed and passed to
 * fromBackendOptions(). Missing or mistyped values must lead to software decoding and exact seeks.
 */
#include "media/mpv_start_options.h"

#include <QtTest>

class MpvStartOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void decoderFollowsPreference_data()
    {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<QByteArray>("hwdec");
#ifdef Q_OS_WIN
        // The same preference list gives a different decoder on each platform, so the expected
        // value is chosen at compile time.
        const QByteArray productionDecoder = "d3d11va-copy";
#else
        const QByteArray productionDecoder = "nvdec-copy";
#endif
        QTest::newRow("start-up preference")
            << QByteArray(R"({"video.decoders":["MFT:d3d=11","D3D11","DXVA","CUDA","hap","FFmpeg","dav1d"]})")
            << productionDecoder;
        // Order matters: FFmpeg means software decoding and stands first, so the CUDA entry after
        // it is not used.
        QTest::newRow("software first") << QByteArray(R"({"video.decoders":["FFmpeg","CUDA"]})") << QByteArray("no");
        // The 7 shows that an entry that is not a string does no harm.
        QTest::newRow("only unknown names") << QByteArray(R"({"video.decoders":["hap", 7, "Vulkan"]})") << QByteArray("no");
        QTest::newRow("no preference") << QByteArray("{}") << QByteArray("no");
        // CUDA would be a known name, but a bare string is not searched for one.
        QTest::newRow("not a list") << QByteArray(R"({"video.decoders":"CUDA"})") << QByteArray("no");
    }
    void decoderFollowsPreference()
    {
        QFETCH(QByteArray, options);
        QFETCH(QByteArray, hwdec);
        QCOMPARE(MpvStartOptions::fromBackendOptions(*parseJson(options)).hwdec, hwdec);
    }

    void seeksAreExactUnlessFastSeekIsAsked_data()
    {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<bool>("exact");
        QTest::newRow("fastSeek false") << QByteArray(R"({"fastSeek":false})") << true;
        QTest::newRow("fastSeek true") << QByteArray(R"({"fastSeek":true})") << false;
        QTest::newRow("fastSeek missing") << QByteArray("{}") << true;
        // Only a real true turns exact seeks off.
        QTest::newRow("fastSeek mistyped") << QByteArray(R"({"fastSeek":"yes"})") << true;
    }
    void seeksAreExactUnlessFastSeekIsAsked()
    {
        QFETCH(QByteArray, options);
        QFETCH(bool, exact);
        QCOMPARE(MpvStartOptions::fromBackendOptions(*parseJson(options)).exactSeeks, exact);
    }
};

QTEST_GUILESS_MAIN(MpvStartOptionsTest)
#include "tst_mpv_start_options.moc"
