#include "catalogue/watermark_policy.h"
#include "catalogue/watermark_text_source.h"
#include "support/virtual_clock.h"
#include "ui/component_host.h"

#include <QImage>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <cmath>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

// A dark player stand-in with a click counter under a 600 × 300 video area at (20, 20);
// the overlay sits in the video area as the players place it.
const QByteArray hostQml = R"(
import QtQuick
import Veltrano.Ui
Item {
    id: host
    required property watermarkPolicy policy
    required property WatermarkTextSource textSource
    property bool badgeAllowed: true
    property int clicks: 0
    Rectangle { anchors.fill: parent; color: "#1A1A1A" }
    MouseArea { anchors.fill: parent; onClicked: host.clicks++ }
    Item {
        objectName: "videoArea"
        x: 20; y: 20; width: 600; height: 300
        WatermarkOverlay {
            policy: host.policy
            textSource: host.textSource
            badgeAllowed: host.badgeAllowed
            badgeBottomInset: 18
        }
    }
}
)";

// 2026-05-20 08:07:45 local time.
qint64 morning()
{
    // Built from local time so that the expected "05-20 08:07" holds in whatever time zone the
    // test runs.
    return QDateTime(QDate(2026, 5, 20), QTime(8, 7, 45)).toMSecsSinceEpoch();
}

// Member order matters. The source is constructed from the account and the clock, so both are
// declared before it. The host comes last and is therefore destroyed first, while the source its
// QML refers to still exists.
struct Fixture
{
    explicit Fixture(const WatermarkPolicy &policy)
        : source(account, clock)
    {
        // Published before loading, so the first text already carries an identity. The expected
        // strings use the full phone number rather than the masked one, and only the last six
        // characters of the device id, "ABCDEF".
        account.publish({"林同学", "13800138000", "138****8000", "DV0123456789ABCDEF"});
        host.load(hostQml, {{"policy", QVariant::fromValue(policy)},
                            {"textSource", QVariant::fromValue<QObject *>(&source)}});
    }

    // Reads the text from the overlay item, not from the source, so the QML bindings are tested as
    // well.
    QString shownText() const { return host.find("watermarkOverlay")->property("watermarkText").toString(); }

    VirtualClock clock{morning()};
    AccountSummary account;
    WatermarkTextSource source;
    ComponentHost host;
};

} // namespace

class WatermarkOverlayTest : public QObject
{
    Q_OBJECT

private slots:
    void tilesFollowDensity_data()
    {
        QTest::addColumn<int>("density");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("columns");
        // Eight tiles in 2 columns make 4 rows. Each tile is 300 wide and about 111 high, so the
        // rows add up to about 444 and run past the 300 high area; clipping has to cut the rest.
        QTest::newRow("light") << 1 << 8 << 2;
        QTest::newRow("medium") << 2 << 12 << 3;
        QTest::newRow("strong") << 3 << 18 << 3;
    }

    void tilesFollowDensity()
    {
        QFETCH(int, density);
        QFETCH(int, tiles);
        QFETCH(int, columns);
        Fixture f(WatermarkPolicy().withDensity(density).withOpacity(0.3));
        QVERIFY(f.host.root);
        const QList<QQuickItem *> cells = f.host.findAll("watermarkTile");
        QCOMPARE(cells.size(), tiles);

        const qreal cellWidth = 600.0 / columns;
        // Distinct rounded x positions give the number of columns, for example 0, 200 and 400 for
        // three. Rounding keeps tiny floating-point differences from counting as extra columns.
        QSet<int> xs;
        for (QQuickItem *cell : cells) {
            QCOMPARE(cell->width(), cellWidth);
            QVERIFY(std::abs(cell->height() - cellWidth / 2.7) < 0.01);
            xs.insert(qRound(cell->x()));
        }
        QCOMPARE(xs.size(), columns);
        QCOMPARE(cells.first()->position(), QPointF(0, 0));

        const QList<QQuickItem *> texts = f.host.findAll("watermarkTileText");
        QCOMPARE(texts.size(), tiles);
        const QString expected = "林同学 13800138000 ABCDEF 05-20 08:07";
        QCOMPARE(texts.first()->property("text").toString(), expected);
        // The tilt is -0.42 radians, while Qt Quick rotation is in degrees, so about -24.06 is
        // expected. It sits on the parent of the text item, not on the text itself.
        QVERIFY(std::abs(texts.first()->parentItem()->rotation() - (-0.42 * 180 / M_PI)) < 0.001);
        QCOMPARE(f.host.find("watermarkBadgeText")->property("text").toString(), expected);
        QVERIFY(f.host.find("watermarkBadge")->isVisible());
        f.host.screenshot(QStringLiteral("watermark-density%1").arg(density));
    }

    void clippedToVideoAreaAndTransparentToInput()
    {
        // Opaque white at full strength so any tile that escaped the area would show.
        Fixture f(WatermarkPolicy().withDensity(1).withOpacity(0.72).withShowBadge(false));
        QQuickItem *overlay = f.host.find("watermarkOverlay");
        QVERIFY(overlay->clip());
        QCOMPARE(overlay->size(), QSizeF(600, 300));
        QVERIFY(!f.host.find("watermarkBadge")->isVisible());

        const QImage image = f.host.window.grabWindow();
        const qreal ratio = f.host.window.effectiveDevicePixelRatio();
        int marked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Anything other than the exact background colour counts as drawn by the overlay,
                // including faint antialiased edges.
                if (image.pixel(x, y) == qRgb(0x1A, 0x1A, 0x1A))
                    continue;
                // Converts device pixels back to logical ones, the units of the QML layout. The
                // area is then widened by one pixel per side, to 19 to 621 across and 19 to 321
                // down, to allow for edge rounding.
                const QPointF logical(x / ratio, y / ratio);
                QVERIFY2(QRectF(20, 20, 600, 300).adjusted(-1, -1, 1, 1).contains(logical),
                         qPrintable(QStringLiteral("drawn outside the video area at %1,%2")
                                        .arg(logical.x()).arg(logical.y())));
                ++marked;
            }
        }
        // Without a minimum, an overlay that painted nothing would pass the containment check
        // above.
        QVERIFY(marked > 1000);
        f.host.screenshot("watermark-clipped");

        // A click on a tile reaches the player below.
        QQuickItem *tile = f.host.findAll("watermarkTileText").at(3);
        // Mapping to the scene takes in the area's offset and the tile's tilt, so the click lands
        // on the text in window coordinates.
        const QPointF centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2));
        QTest::mouseClick(&f.host.window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_COMPARE(f.host.root->property("clicks").toInt(), 1);
    }

    void disabledDrawsNothing()
    {
        Fixture f(WatermarkPolicy().withEnabled(false));
        // An invisible Qt Quick item hides its whole subtree, so checking the overlay covers what
        // is nested in it.
        QVERIFY(!f.host.find("watermarkOverlay")->isVisible());
    }

    void badgeOnlyWhereAllowed()
    {
        // Braces are needed here: with parentheses the line would declare a function named f
        // instead of creating a fixture.
        Fixture f{WatermarkPolicy()};
        QQuickItem *badge = f.host.find("watermarkBadge");
        QVERIFY(badge->isVisible());
        // Pinned 18 from the right and the inset from the bottom of the video area.
        const QRectF inArea = badge->mapRectToItem(f.host.find("videoArea"), QRectF(0, 0, badge->width(), badge->height()));
        // In the video area's own coordinates the offset of 20 drops out, leaving a right edge of
        // 582 and a bottom edge of 282.
        QCOMPARE(inArea.right(), 600.0 - 18);
        QCOMPARE(inArea.bottom(), 300.0 - 18);
        // Changed on the loaded host, so the badge must follow the binding at once, without a
        // reload.
        f.host.root->setProperty("badgeAllowed", false);
        QVERIFY(!badge->isVisible());
    }

    void markupInTheNameIsShownAsWritten()
    {
        // Rendered as markup, a transparent font colour would leave the video unmarked.
        Fixture f(WatermarkPolicy().withDensity(1).withOpacity(0.72).withShowBadge(false)
                      .withShowPhone(false).withShowDevice(false).withShowTime(false));
        const QString name = QStringLiteral("<font color=\"#00000000\">林同学</font>");
        f.account.publish({name, "13800138000", "138****8000", "DV0123456789ABCDEF"});
        // With phone, device and time switched off, the name is the entire text, so an exact
        // comparison shows that the tags survive.
        QCOMPARE(f.shownText(), name);
        QCOMPARE(f.host.find("watermarkTileText")->property("textFormat").toInt(), int(Qt::PlainText));

        const QImage image = f.host.window.grabWindow();
        // The badge is off, so only tile text can differ from the background in this count.
        int marked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                marked += image.pixel(x, y) != qRgb(0x1A, 0x1A, 0x1A);
        }
        QVERIFY2(marked > 1000, qPrintable(QString::number(marked)));
        f.host.screenshot("watermark-markup-name");
    }

    void textFollowsClockPolicyAndIdentity()
    {
        Fixture f{WatermarkPolicy()};
        const QString first = "林同学 13800138000 ABCDEF 05-20 08:07";
        QCOMPARE(f.shownText(), first);
        // The shown time stays until the refresh interval has passed, though the clock
        // reads 08:08 after 15 seconds.
        f.clock.runFor(std::chrono::seconds(29));
        QCOMPARE(f.shownText(), first);
        // This completes 30 seconds: the clock reads 08:08:15 and the text catches up with it. At
        // 29 seconds it read 08:08:14 and the old minute was still shown.
        f.clock.runFor(std::chrono::seconds(1));
        QCOMPARE(f.shownText(), QString("林同学 13800138000 ABCDEF 05-20 08:08"));

        // A new policy takes effect without the clock moving, and the dropped phone number leaves
        // no double space behind.
        f.host.root->setProperty("policy", QVariant::fromValue(WatermarkPolicy().withShowPhone(false)));
        QCOMPARE(f.shownText(), QString("林同学 ABCDEF 05-20 08:08"));

        // An empty phone number is left out, and the masked one does not take its place. The
        // device id "A7K3" is shorter than six characters and is shown whole.
        f.account.publish({"周同学", "", "139****0000", "A7K3"});
        QCOMPARE(f.shownText(), QString("周同学 A7K3 05-20 08:08"));
    }
};

QTEST_MAIN(WatermarkOverlayTest)
#include "tst_watermark_overlay.moc"
