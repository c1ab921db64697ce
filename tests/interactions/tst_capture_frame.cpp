/*
 * Checks how one picture is taken from the video: the size to ask for, the test for a black
 * picture, and the whole grab with its failure messages. The grab cases go through runGrab(),
 * which starts the coroutine on a FakeCapturePlayer, drives the VirtualClock and then waits in
 * real time for the result that keep() stores. The player has to be set up before runGrab();
 * afterwards its list of grabs shows what was asked of it.
 */
#include "fake_capture_player.h"
#include "interactions/capture_frame.h"
#include "support/virtual_clock.h"

#include <QImage>
#include <QtTest>

namespace {

// Hands the task's value out through a pointer, so that the caller can poll for it instead of
// awaiting. The target has to outlive the coroutine.
QCoro::Task<> keep(QCoro::Task<GrabbedPicture> grab, std::optional<GrabbedPicture> *result)
{
    *result = co_await std::move(grab);
}

} // namespace

class CaptureFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void captureSize_data();
    void captureSize();
    void blackTest_data();
    void blackTest();
    void grab_data();
    void grab();
    void grabGivesUpAfterTenSeconds();

private:
    GrabbedPicture runGrab(FakeCapturePlayer &player, VirtualClock &clock);
};

void CaptureFrameTest::captureSize_data()
{
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QSize>("grabbed");
    QTest::newRow("4K to 1080p") << QSize(3840, 2160) << QSize(1920, 1080);
    // 2160 * 1920 / 4096 = 1012.5, which has to become 1013; truncating would give 1012.
    QTest::newRow("half rounds away from zero") << QSize(4096, 2160) << QSize(1920, 1013);
    QTest::newRow("small stays") << QSize(640, 360) << QSize(640, 360);
    // The height alone is cut and the width stays 1000, so the proportions are not kept here.
    QTest::newRow("tall video capped at 2160") << QSize(1000, 5000) << QSize(1000, 2160);
    // 1 * 1920 / 8000 = 0.24 would round to no rows at all, hence the minimum of one.
    QTest::newRow("very wide keeps one row") << QSize(8000, 1) << QSize(1920, 1);
    QTest::newRow("no width") << QSize(0, 720) << QSize();
    QTest::newRow("no height") << QSize(1280, 0) << QSize();
}

void CaptureFrameTest::captureSize()
{
    QFETCH(QSize, video);
    QFETCH(QSize, grabbed);
    // The :: is needed because the plain name means this test slot inside the class.
    QCOMPARE(::captureSize(video), grabbed);
}

void CaptureFrameTest::blackTest_data()
{
    QTest::addColumn<QByteArray>("rgba");
    QTest::addColumn<bool>("black");
    const QByteArray dark = uniformFrame(4, 4, 12);
    // Works on a copy, so the rows stay independent. With four bytes a pixel, index 60 is the red
    // of pixel 15, the last of 16, and 21 is the green of pixel 5.
    auto withByte = [&dark](int index, char value) {
        QByteArray bytes = dark;
        bytes[index] = value;
        return bytes;
    };
    QTest::newRow("every colour byte at 12") << dark << true;
    QTest::newRow("opaque alpha does not count") << withByte(7, char(0xFF)) << true;
    QTest::newRow("red 13 in the last pixel") << withByte(60, 13) << false;
    QTest::newRow("green 13") << withByte(21, 13) << false;
    QTest::newRow("blue 13") << withByte(2, 13) << false;
    QTest::newRow("bright") << uniformFrame(4, 4, 0x80) << false;
}

void CaptureFrameTest::blackTest()
{
    QFETCH(QByteArray, rgba);
    QFETCH(bool, black);
    QCOMPARE(isBlackFrame(rgba), black);
}

GrabbedPicture CaptureFrameTest::runGrab(FakeCapturePlayer &player, VirtualClock &clock)
{
    std::optional<GrabbedPicture> result;
    QCoro::Task<> running = keep(grabCapturePicture(player, clock), &result);
    // The grab runs in virtual time until nothing waits on the clock any more; the encoding
    // then runs on a worker thread in real time.
    [&] {
        // QVERIFY leaves by a plain return, which a function with a return value cannot contain;
        // the lambda around it gives it a void one.
        QVERIFY(clock.runUntil([&] { return result.has_value() || clock.pendingSleeps() == 0; }));
        QTRY_VERIFY(result.has_value());
    }();
    // A failed check above ends only the lambda, so the result may still be empty here.
    return result.value_or(GrabbedPicture{{}, QStringLiteral("no result")});
}

void CaptureFrameTest::grab_data()
{
    QTest::addColumn<bool>("initialized");
    QTest::addColumn<QSize>("video");
    QTest::addColumn<int>("level");    // the colour bytes of the picture
    QTest::addColumn<int>("shortBy");  // bytes missing from the answer
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QSize>("asked");  // the size the engine was asked for
    QTest::newRow("picture") << true << QSize(4096, 2160) << 0x80 << 0 << "" << QSize(1920, 1013);
    QTest::newRow("engine not initialised") << false << QSize(1280, 720) << 0x80 << 0 << "视频未就绪，本次不扣次数"
                                            << QSize();
    QTest::newRow("no video size") << true << QSize(0, 0) << 0x80 << 0 << "视频尺寸无效，本次不扣次数" << QSize();
    // Four missing bytes are a single pixel: even that makes the answer unusable.
    QTest::newRow("short answer") << true << QSize(640, 360) << 0x80 << 4 << "播放器未能取到画面，本次不扣次数"
                                  << QSize(640, 360);
    QTest::newRow("no answer") << true << QSize(640, 360) << 0x80 << 640 * 360 * 4
                               << "播放器未能取到画面，本次不扣次数" << QSize(640, 360);
    QTest::newRow("black picture") << true << QSize(640, 360) << 12 << 0
                                   << "当前画面全黑，请播放至有内容的位置再试；本次不扣次数" << QSize(640, 360);
}

void CaptureFrameTest::grab()
{
    QFETCH(bool, initialized);
    QFETCH(QSize, video);
    QFETCH(int, level);
    QFETCH(int, shortBy);
    QFETCH(QString, failure);
    QFETCH(QSize, asked);
    VirtualClock clock;
    FakeCapturePlayer player(clock);
    player.initialized = initialized;
    player.size = video;
    player.frame = [level, shortBy](int width, int height) {
        QByteArray bytes = uniformFrame(width, height, (unsigned char)level);
        bytes.chop(shortBy);
        return bytes;
    };

    const GrabbedPicture grabbed = runGrab(player, clock);

    QCOMPARE(grabbed.failure, failure);
    // An invalid size in the row means that the grab has to fail before it asks the player for
    // anything.
    QCOMPARE(player.grabs, asked.isValid() ? QList<QSize>{asked} : QList<QSize>{});
    if (failure.isEmpty()) {
        const QImage png = QImage::fromData(grabbed.png, "PNG");
        QCOMPARE(png.size(), asked);
        // The bottom right pixel shows that the colour survives the encoding up to the end of the
        // data.
        QCOMPARE(png.pixelColor(asked.width() - 1, asked.height() - 1), QColor(0x80, 0x80, 0x80));
    } else {
        QVERIFY(grabbed.png.isEmpty());
    }
}

void CaptureFrameTest::grabGivesUpAfterTenSeconds()
{
    VirtualClock clock;
    FakeCapturePlayer player(clock);
    player.grabHangs = true;
    const qint64 startMs = clock.nowMs();

    const GrabbedPicture grabbed = runGrab(player, clock);

    QCOMPARE(grabbed.failure, QStringLiteral("截取画面超时，请稍后再试，本次不扣次数"));
    // The fake would answer after an hour; virtual time stops at exactly 10 seconds, so the time
    // limit ended the wait.
    QCOMPARE(clock.nowMs() - startMs, 10'000);
}

QTEST_GUILESS_MAIN(CaptureFrameTest)
#include "tst_capture_frame.moc"
