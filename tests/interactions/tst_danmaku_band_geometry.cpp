#include "interactions/danmaku_band_geometry.h"

#include <QtTest>

// The band's bubbles as a function of the clock: entry at the right edge, exit at -260,
// one crossing per cycle and the spacing between bubbles (the lanes are checked as drawn).
class DanmakuBandGeometryTest : public QObject
{
    Q_OBJECT

private slots:
    void bubbleLeft_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("clock");
        QTest::addColumn<double>("left");
        QTest::newRow("first enters at the right edge") << 0 << 0.0 << 800.0;
        QTest::newRow("first half way") << 0 << 0.5 << 800.0 - 530.0;
        QTest::newRow("first about to leave") << 0 << 0.999999 << -259.99894;
        QTest::newRow("second starts 0.23 ahead") << 1 << 0.0 << 800.0 - 0.23 * 1060.0;
        QTest::newRow("fifth wraps around") << 4 << 0.1 << 800.0 - std::fmod(0.1 + 0.92, 1.0) * 1060.0;
    }
    void bubbleLeft()
    {
        QFETCH(int, index);
        QFETCH(double, clock);
        QFETCH(double, left);
        QVERIFY(qAbs(DanmakuBandGeometry::bubbleLeft(index, clock, 800) - left) < 1e-3);
    }
};

QTEST_GUILESS_MAIN(DanmakuBandGeometryTest)
#include "tst_danmaku_band_geometry.moc"
