/*
 * Loads the comment band by itself in a window 800 wide and checks it through the properties of
 * its items: how many bubbles exist, their lanes, opacity and text size. One test gives it six
 * comments and the other none; each builds its own host, so neither depends on the other.
 */
#include "ui/component_host.h"
#include "ui/window_probe.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

// The drifting band as drawn: five bubbles of six comments in three lanes, the first darker
// and larger, other students' markup shown as written, and no space without comments.
class DanmakuBandTest : public QObject
{
    Q_OBJECT

private slots:
    void drawsTheFirstFive()
    {
        ComponentHost host;
        QVERIFY(host.load(R"(
import QtQuick
import Veltrano.Ui
DanmakuBand {
    width: 800
    comments: ["<b>一</b>", "二", "三", "四", "五", "六"]
}
)", {}, QSize(800, 200)));
        QCOMPARE(host.root->implicitHeight(), 112.0);
        QTRY_COMPARE(host.findAll(QStringLiteral("danmakuBubbleText")).size(), 5);
        // Bubbles are numbered from 0, so this name would belong to the sixth comment.
        QVERIFY(!host.find(QStringLiteral("danmakuBubble5")));
        QQuickItem *first = host.find(QStringLiteral("danmakuBubble0"));
        QQuickItem *fourth = host.find(QStringLiteral("danmakuBubble3"));
        // Colour channels are stored as integers, so alpha comes back rounded: in 8 bits 0.58
        // would be 148/255, about 0.5804. An exact comparison would fail.
        QVERIFY(qAbs(first->property("color").value<QColor>().alphaF() - 0.58) < 0.005);
        QVERIFY(qAbs(fourth->property("color").value<QColor>().alphaF() - 0.42) < 0.005);
        // Three lanes: the fourth and fifth bubbles share the first two.
        QList<qreal> lanes;
        for (int index = 0; index < 5; ++index)
            lanes.append(host.find(QStringLiteral("danmakuBubble%1").arg(index))->y());
        // The lanes are 34 apart and bubbles take them in turn: bubble 4 is in lane 4 % 3 = 1, so
        // its y is 34.
        QCOMPARE(lanes, (QList<qreal>{0, 34, 68, 0, 34}));
        // The bubble is moving, so its x can only be held to a range, from the right edge at 800
        // to 260 beyond the left one.
        QVERIFY(first->x() <= 800 && first->x() >= -260);
        const QList<QQuickItem *> texts = host.findAll(QStringLiteral("danmakuBubbleText"));
        QCOMPARE(texts.first()->property("text").toString(), QStringLiteral("<b>一</b>"));
        QVERIFY(WindowProbe::markupRenderedAsStyle(&host.window).isEmpty());
        const QList<int> sizes{texts.at(0)->property("font").value<QFont>().pixelSize(),
                               texts.at(1)->property("font").value<QFont>().pixelSize()};
        QCOMPARE(sizes, (QList<int>{15, 14}));
    }

    void emptyTakesNoSpace()
    {
        ComponentHost host;
        // The comments property is left unset, so this covers its default as well: the height is 0
        // and the band is hidden, leaving no gap in a surrounding layout.
        QVERIFY(host.load("import Veltrano.Ui\nDanmakuBand { width: 800 }", {}, QSize(800, 200)));
        QCOMPARE(host.root->implicitHeight(), 0.0);
        QVERIFY(!host.root->isVisible());
    }
};

QTEST_MAIN(DanmakuBandTest)
#include "tst_danmaku_band.moc"
