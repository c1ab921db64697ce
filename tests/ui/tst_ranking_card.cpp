/*
 * Shows the class ranking card in a small QML host bound to a ClassLearningHolder and reads its
 * texts back by object name. One test fills the holder before the card loads and later adds watch
 * time to the card on show; the other leaves the holder empty and expects placeholders. Both
 * declare the holder before the host, so the card is destroyed before the object it binds to.
 */
#include "catalogue/class_learning_holder.h"
#include "support/fake_transport.h"
#include "ui/component_host.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

// The card is 400 wide at an offset of 16, which leaves 16 on either side in the 432 wide windows
// the tests ask for.
const QByteArray hostQml = R"(
import QtQuick
import Veltrano.Ui
Rectangle {
    id: host
    property QtObject stats
    property string courseTitle
    color: Theme.page
    RankingCard {
        x: 16; y: 16
        width: 400
        stats: host.stats
        courseTitle: host.courseTitle
    }
}
)";

// A missing item yields a marker with its name, so the comparison fails with a readable text
// instead of a null access.
QString textOf(const ComponentHost &host, const QString &name)
{
    QQuickItem *item = host.find(name);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}

} // namespace

class RankingCardTest : public QObject
{
    Q_OBJECT

private slots:
    void showsRankAndTopRows()
    {
        FakeBackend backend;
        ClassLearningHolder stats(backend.client);
        // Times are milliseconds: 5'400'000 is 90 minutes, shown below as 1 hour 30 minutes. The
        // own row is the one with isMe, not one matched by name.
        stats.applyBootstrap(
            Json{{"className", "冲刺一班"}, {"totalMembers", 36}, {"myRank", 2},
                 {"myWatchMs", 5'400'000}, {"completedLessons", 12},
                 {"rows", Json::array({Json{{"rank", 1}, {"displayName", "张三"}, {"totalWatchMs", 7'200'000}},
                                       Json{{"rank", 2}, {"displayName", "x"}, {"totalWatchMs", 5'400'000}, {"isMe", true}},
                                       Json{{"rank", 3}, {"displayName", "wang"}, {"totalWatchMs", 3'000'000}},
                                       Json{{"rank", 4}, {"displayName", "赵六"}, {"totalWatchMs", 60'000}}})}},
            false);
        ComponentHost host;
        QVERIFY(host.load(hostQml,
                          {{"stats", QVariant::fromValue<QObject *>(&stats)},
                           {"courseTitle", "2027 通信原理全程班（含真题精讲与冲刺模考的超长课程名称）"}},
                          QSize(432, 420)));

        QCOMPARE(textOf(host, "rankingSummary"), QString("同班 36 人 · 我的排名 第 2 名"));
        QCOMPARE(textOf(host, "rankingBadge"), QString("第 2 名"));
        QCOMPARE(textOf(host, "rankingFigure_ownTime"), QString("1 小时 30 分钟"));
        QCOMPARE(textOf(host, "rankingFigure_completedLessons"), QString("12"));
        QCOMPARE(textOf(host, "rankingFigure_totalMembers"), QString("36"));
        // The course title is far longer than the card, so it has to be cut short, while the
        // figures must still fit in full.
        QVERIFY(host.find("rankingTitle")->property("truncated").toBool());
        QVERIFY(!host.find("rankingFigure_ownTime")->property("truncated").toBool());

        // Four rows were supplied; the card stops after the first three.
        QCOMPARE(host.findAll("rankingRowRank").size(), 3);
        // Row names count from 0, so rankingRow_1 is the student's own rank 2, which is set off by
        // its colour.
        QQuickItem *own = host.find("rankingRow_1");
        QQuickItem *other = host.find("rankingRow_0");
        QVERIFY(own->property("color") != other->property("color"));
        QStringList names;
        for (QQuickItem *name : host.findAll("rankingRowName"))
            names << name->property("text").toString();
        // Classmates are shown masked: a Chinese name keeps its first character, "wang" becomes a
        // capital W, and the own row reads "我" whatever its displayName.
        QCOMPARE(names, QStringList({"张同学", "我", "W同学"}));
        QCOMPARE(host.findAll("rankingRowTime").at(2)->property("text").toString(), QString("50 分钟"));
        host.screenshot("ranking-card");

        // Accepted watch time redraws the card at once.
        stats.addOwnWatchTime(30 * 60'000);
        // 90 minutes plus the added 30 make 120, shown as 2 hours without a minutes part.
        QCOMPARE(textOf(host, "rankingFigure_ownTime"), QString("2 小时"));
    }

    // With no bootstrap applied, the time reads as waiting for sync and the counts as a dash, so a
    // student does not take missing data for zero.
    void emptyStatisticsWaitForSync()
    {
        FakeBackend backend;
        ClassLearningHolder stats(backend.client);
        ComponentHost host;
        QVERIFY(host.load(hostQml, {{"stats", QVariant::fromValue<QObject *>(&stats)}}, QSize(432, 260)));
        QCOMPARE(textOf(host, "rankingTitle"), QString("班级学习榜"));
        QCOMPARE(textOf(host, "rankingSummary"), QString("开始学习后自动生成班级时长排名"));
        QCOMPARE(textOf(host, "rankingBadge"), QString("待同步"));
        QCOMPARE(textOf(host, "rankingFigure_ownTime"), QString("待同步"));
        QCOMPARE(textOf(host, "rankingFigure_completedLessons"), QString("—"));
        QCOMPARE(textOf(host, "rankingFigure_totalMembers"), QString("—"));
        QVERIFY(host.findAll("rankingRowRank").isEmpty());
        host.screenshot("ranking-card-empty");
    }
};

QTEST_MAIN(RankingCardTest)
#include "tst_ranking_card.moc"
