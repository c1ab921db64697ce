// The identity watermark on the pages that play video, as the signed-in window opens them:
// over the lesson player and over the live stream, visible, painted above the picture and
// showing who is signed in, with the policy of the sign-in answer.

#include "screens/video_surface.h"
#include "support/async_test.h"
#include "ui/ui_harness.h"
#include "ui/window_probe.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

using namespace std::chrono_literals;

namespace {

const QString policyId = QStringLiteral("WM-PAGE-TEST");

Json signInAnswer()
{
    Json lessons = Json::array({{{"id", "L1"}, {"title", "第1讲 极限"}, {"duration", "12:00"}},
                                {{"id", "L2"}, {"title", "第2讲 导数"}, {"duration", "12:00"}}});
    Json course = {{"id", "C1"}, {"title", "高等数学（上）"}, {"classId", "K1"}, {"lessons", lessons}};
    Json live = {{"id", "LIVE-1"}, {"courseId", "C1"}, {"className", "27考研数学1班"},
                 {"startsAt", "12-20 19:30"}};
    // Not the built-in policy, so that an overlay bound to anything else shows.
    Json policy = {{"id", toStdString(policyId)}, {"density", "strong"}, {"showDevice", false}};
    return {{"success", true},
            {"sessionToken", "tok-1"},
            {"user", {{"name", "林同学"}, {"phone", "13800001234"}, {"role", "student"}}},
            {"courses", Json::array({course})},
            {"liveSessions", Json::array({live})},
            {"watermarkPolicy", policy}};
}

// The item and every item below it, in the visual tree.
void collect(QQuickItem *item, QList<QQuickItem *> &items)
{
    items.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, items);
}

QList<QQuickItem *> itemsIn(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> all;
    collect(root, all);
    QList<QQuickItem *> named;
    for (QQuickItem *item : std::as_const(all)) {
        if (item->objectName() == objectName)
            named.append(item);
    }
    return named;
}

VideoSurface *videoSurfaceIn(QQuickItem *root)
{
    QList<QQuickItem *> all;
    collect(root, all);
    for (QQuickItem *item : std::as_const(all)) {
        if (auto *surface = qobject_cast<VideoSurface *>(item))
            return surface;
    }
    return nullptr;
}

QList<QQuickItem *> pathFromRoot(QQuickItem *item)
{
    QList<QQuickItem *> path;
    for (; item; item = item->parentItem())
        path.prepend(item);
    return path;
}

// Whether `top` is painted after `bottom`: below their closest common ancestor, siblings
// paint in the order of their z and then of their place among the children, and an item
// paints over its parent.
bool paintsAbove(QQuickItem *top, QQuickItem *bottom)
{
    const QList<QQuickItem *> topPath = pathFromRoot(top);
    const QList<QQuickItem *> bottomPath = pathFromRoot(bottom);
    qsizetype shared = 0;
    while (shared < topPath.size() && shared < bottomPath.size() && topPath[shared] == bottomPath[shared])
        ++shared;
    if (shared == 0)
        return false; // different scenes
    if (shared == bottomPath.size())
        return shared < topPath.size() && topPath[shared]->z() >= 0; // `bottom` holds `top`
    if (shared == topPath.size())
        return false; // `top` holds `bottom`
    QQuickItem *topBranch = topPath[shared];
    QQuickItem *bottomBranch = bottomPath[shared];
    const QList<QQuickItem *> siblings = topPath[shared - 1]->childItems();
    return std::pair(topBranch->z(), siblings.indexOf(topBranch))
        > std::pair(bottomBranch->z(), siblings.indexOf(bottomBranch));
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Waits until the window has drawn its current state, so that a click lands where the
// last layout placed its target.
bool waitForFrame(QQuickWindow *window)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait(2000);
}

} // namespace

class PageWatermarkTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_ui = std::make_unique<UiHarness>();
        UiHarness &ui = *m_ui;
        ui.backend.transport->answer("getAppConfig", {{"success", true}, {"config", Json::object()}});
        ui.backend.transport->answer("loginAppAccount", signInAnswer());
        ui.backend.transport->answer(
            "authPlayback", {{"success", true},
                             {"source", {{"mp4Url", "https://media.test/L1/lesson.mp4"}, {"hlsUrl", ""}}},
                             {"playSessionId", "ps-1"}});
        ui.backend.transport->answer("authLivePlayback",
                                     {{"success", true}, {"source", {{"liveUrl", "https://live.test/LIVE-1.m3u8"}}}});
        ui.host.answer(QStringLiteral("getInstallDeviceId"), QStringLiteral("DV00000000000000AA"));
        QVERIFY(ui.load());
        QTRY_VERIFY(ui.sessionGate.signInForm());
        SignInForm *form = ui.sessionGate.signInForm();
        form->setPhone("13800001234");
        form->setPassword("pw");
        form->setAgreed(true);
        awaitTask(form->signIn());
        QTRY_VERIFY(shown("portalShell"));
        QCOMPARE(ui.policy.policy().id(), policyId);
    }
    void cleanup() { m_ui.reset(); }

    void overTheLessonPlayer()
    {
        click("continueButton");
        QQuickItem *page = nullptr;
        QTRY_VERIFY((page = shown("studyPage")));
        m_ui->clock.runFor(5s); // authorised, opened and playing on the scripted engine
        checkWatermarkOn(page);
    }

    void overTheLiveStream()
    {
        click("nav_live");
        click("enterLiveButton");
        QQuickItem *page = nullptr;
        QTRY_VERIFY((page = shown("liveRoomPage")));
        m_ui->clock.runFor(5s); // authorised and playing on the scripted engine
        checkWatermarkOn(page);
    }

private:
    QQuickItem *shown(const QString &name) const
    {
        for (QQuickItem *item : WindowProbe::findAll(m_ui->window, name)) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }

    void click(const QString &name)
    {
        QQuickItem *target = nullptr;
        QTRY_VERIFY2((target = shown(name)), qPrintable(name));
        QVERIFY(waitForFrame(m_ui->window));
        m_ui->click(target);
    }

    void checkWatermarkOn(QQuickItem *page)
    {
        VideoSurface *video = videoSurfaceIn(page);
        QVERIFY2(video && video->isVisible(), "the page shows no video");
        const QList<QQuickItem *> overlays = itemsIn(page, QStringLiteral("watermarkOverlay"));
        QCOMPARE(overlays.size(), 1);
        QQuickItem *overlay = overlays.first();

        QVERIFY(overlay->isVisible());
        QVERIFY(overlay->opacity() > 0);
        QVERIFY(paintsAbove(overlay, video));
        QVERIFY2(sceneRect(overlay).adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(video)),
                 "the watermark does not cover the whole picture");

        QCOMPARE(overlay->property("policy").value<WatermarkPolicy>(), m_ui->policy.policy());
        const AccountSummary::Value identity = m_ui->account.value();
        QCOMPARE(identity.displayName, QStringLiteral("林同学"));
        const QString text = overlay->property("watermarkText").toString();
        QVERIFY2(text.contains(identity.displayName), qPrintable(text));
        QVERIFY2(text.contains(identity.phone) || text.contains(identity.maskedPhone), qPrintable(text));
        const QList<QQuickItem *> tiles = itemsIn(overlay, QStringLiteral("watermarkTileText"));
        QVERIFY(!tiles.isEmpty());
        QVERIFY(tiles.first()->isVisible());
        QCOMPARE(tiles.first()->property("text").toString(), text);

        // A policy that changes while the page is open applies at once.
        m_ui->policy.replace(m_ui->policy.policy().withDensity(1).withShowPhone(false));
        QCOMPARE(overlay->property("policy").value<WatermarkPolicy>(), m_ui->policy.policy());
        QVERIFY(overlay->isVisible());
        QTRY_VERIFY(!overlay->property("watermarkText").toString().contains(identity.phone));
    }

    std::unique_ptr<UiHarness> m_ui;
};

QTEST_MAIN(PageWatermarkTest)
#include "tst_page_watermark.moc"
