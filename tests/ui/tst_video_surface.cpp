/*
 * Grabs the rendered window and measures brightness row by row to check that a video picture is
 * centred between black bars, and that nothing but black appears without a picture. One test
 * decodes a generated clip with the mpv engine, the other uses a fake engine, and both hand the
 * engine to the same QML host.
 */
#include "media/mpv_start_options.h"
#include "media/mpv_video_engine.h"
#include "media/test_media.h"
#include "support/async_test.h"
#include "support/fake_video_engine.h"
#include "support/test_pki.h"
#include "support/virtual_clock.h"
#include "ui/component_host.h"

#include <QImage>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

// A 4:3 window around a surface: a 16:9 picture fills the middle band, with black above
// and below.
const QByteArray hostQml = R"(
import QtQuick
import Veltrano.Ui
Item {
    id: host
    property QtObject engine
    VideoSurface { objectName: "surface"; anchors.fill: parent; engine: host.engine }
}
)";
const QSize windowSize(640, 480);

bool isBlack(QRgb pixel)
{
    // A small margin counts near-black as black: (15, 15, 15) passes, while (16, 0, 0) is lit.
    return qRed(pixel) < 16 && qGreen(pixel) < 16 && qBlue(pixel) < 16;
}

// Share of pixels in the row that are not black.
double litShareOfRow(const QImage &image, int y)
{
    int lit = 0;
    for (int x = 0; x < image.width(); ++x)
        lit += isBlack(image.pixel(x, y)) ? 0 : 1;
    // The cast avoids integer division, which would turn a partly lit row into 0. A null image
    // gives 0.0 / 0, a NaN that fails "> 0.5", so a polling check just tries again.
    return double(lit) / image.width();
}

} // namespace

class VideoSurfaceTest : public QObject
{
    Q_OBJECT

private slots:
    void playingEngineIsShownLetterboxed()
    {
        TestMedia media;
        const QString failure = media.make();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        MpvStartOptions options;
        options.tlsCaFile = TestPki::caFile();
        MpvVideoEngine engine(media.mp4(), options);
        awaitTask(engine.initialize());
        engine.play();

        ComponentHost host;
        host.load(hostQml, {{"engine", QVariant::fromValue<QObject *>(&engine)}}, windowSize);
        QImage shown;
        // The comma expression grabs afresh on each poll, so the checks below read the very frame
        // that passed.
        QTRY_VERIFY_WITH_TIMEOUT((shown = host.window.grabWindow(), litShareOfRow(shown, shown.height() / 2) > 0.5), 5000);
        host.screenshot(QStringLiteral("video-surface"));

        // 640 x 360 picture centred in 640 x 480: bands of 60 logical pixels.
        const qreal ratio = host.window.effectiveDevicePixelRatio();
        // Grabs are in device pixels, hence the ratio: at 2, logical row 20 is image row 40.
        QCOMPARE(litShareOfRow(shown, int(20 * ratio)), 0.0);
        QCOMPARE(litShareOfRow(shown, int(460 * ratio)), 0.0);
        QVERIFY(litShareOfRow(shown, int(80 * ratio)) > 0.5);

        // A paused picture is drawn again at a new size: in 480 x 480 the 480 x 270
        // picture leaves bands of 105 logical pixels.
        engine.pause();
        QTRY_VERIFY(!engine.isPlaying());
        host.window.resize(480, 480);
        host.root->setSize(QSizeF(480, 480));
        // The width is tested first because row 115 was already lit in the 640 x 480 layout, so an
        // old grab would pass without it.
        QTRY_VERIFY_WITH_TIMEOUT((shown = host.window.grabWindow(), shown.width() == int(480 * ratio)
                                  && litShareOfRow(shown, int(115 * ratio)) > 0.5), 5000);
        QCOMPARE(litShareOfRow(shown, int(95 * ratio)), 0.0);
        // The engine's frame covers the whole surface, bars included, not just the 480 x 270
        // picture.
        QCOMPARE(engine.currentFrame().size(), QSize(480, 480) * ratio);
    }

    void engineWithoutPictureShowsBlack()
    {
        VirtualClock clock;
        FakeVideoEngine engine(QUrl(QStringLiteral("https://media.test/a.mp4")), {}, clock);
        ComponentHost host;
        host.load(hostQml, {{"engine", QVariant::fromValue<QObject *>(&engine)}}, windowSize);
        // Shows that the engine reached the surface, since an unbound one could be black for the
        // wrong reason.
        QCOMPARE(host.find("surface")->property("engine").value<QObject *>(), &engine);
        const QImage shown = host.window.grabWindow();
        for (const int y : {0, shown.height() / 2, shown.height() - 1})
            QCOMPARE(litShareOfRow(shown, y), 0.0);
    }
};

QTEST_MAIN(VideoSurfaceTest)
#include "tst_video_surface.moc"
