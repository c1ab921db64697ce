/*
 * Runs the study page's QML in a window against a server process, with a client object graph built
 * for the run. One server, one signed-in client and one page are set up before the first test and
 * shared by the slots, which Qt Test runs in the order they are declared. Each slot therefore
 * starts from the page the one before it left, so overlays are closed again and the window is
 * resized only in the last slot. Actions go in through mouse, key and input method events; results
 * are read from visible items, object properties, the backend's reply and files in a temporary
 * folder.
 */
#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "catalogue/policy_holder.h"
#include "catalogue/watermark_text_source.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "core/tolerant_readers.h"
#include "host/device_channel.h"
#include "interactions/danmaku_preference.h"
#include "media/mpv_engine_factory.h"
#include "progress/progress_queues.h"
#include "screens/app_services.h"
#include "screens/study_pages.h"
#include "security/security_guard.h"
#include "support/fake_clipboard.h"
#include "support/fake_device_host.h"
#include "support/server_process.h"
#include "ui/component_host.h"
#include "ui/window_probe.h"

#include <QDir>
#include <QImage>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Registers the statically linked QML module, without which the import of Veltrano.Ui in the
// source below would not resolve.
Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

// Used both to sign in and to ask for the stored rating, so the two must stay the same account.
const QString phone = QStringLiteral("13800000001");

// The services property is not set here; initTestCase passes it when loading. The lesson id must
// match the one storedRating() asks for, or the rating check would read another lesson.
const QByteArray studySource = R"QML(
import QtQuick
import Veltrano.Ui
StudyPage {
    courseId: "C27-COMM"
    initialLessonId: "C27-COMM-L01"
    initialPositionMs: 4000
}
)QML";

// Finishes at once with an empty list whatever it is asked for, so no test depends on subtitle
// loading.
QCoro::Task<QList<SubtitleCue>> noSubtitles(QString)
{
    co_return QList<SubtitleCue>();
}

// The study page's objects as the composition root wires them, around the HTTPS backend
// client of a veltrano-server, the real engine and a scripted native side.
struct Client
{
    // The body runs after every member is built, so it can hand out their addresses. Both scripted
    // paths lie inside the temporary folder, which is where the preference and picture checks
    // later look for files.
    explicit Client(const ServerProcess &server)
        : backend(clientTransportTo(server))
    {
        host.answer(QStringLiteral("getApplicationDataPath"), folders.filePath(QStringLiteral("data")));
        host.answer(QStringLiteral("getPicturesPath"), folders.filePath(QStringLiteral("Pictures")));
        backend.setAppVersion(QStringLiteral("1.1.15"));
        pages.setEngineFactory(mpvEngineFactory(server.caFile()));
        services.account = &account;
        services.catalogue = &catalogue;
        services.policyHolder = &policy;
        services.watermarkText = &watermarkText;
        services.classLearning = &classLearning;
        services.securityGuard = &guard;
        services.messageBar = &messages;
        services.dialogs = &dialogs;
        services.studyPages = &pages;
        services.backend = &backend;
        services.device = &device;
        services.clipboard = &clipboard;
    }

    // Signs in as the demo student and takes the answer's courses.
    bool signIn()
    {
        // waitFor blocks until the reply is in, while the event loop keeps running. A refused
        // sign-in returns before any member is changed.
        const Json answer = QCoro::waitFor(backend.call(
            QStringLiteral("loginAppAccount"),
            Json{{"phone", toStdString(phone)}, {"password", "study2027"}, {"deviceId", "DV00C0FFEE00C0FFEE"},
                 {"deviceName", "Veltrano Student App"}, {"platform", "windows"}}));
        if (!isTrue(answer, "success"))
            return false;
        backend.setSessionToken(textOf(answer, "sessionToken"));
        backend.setAccountPhone(phone);
        // The device id repeats the one sent in the sign-in request, so the published account and
        // the session name the same device.
        account.publish({QStringLiteral("陈思远"), phone, QStringLiteral("138****0001"),
                         QStringLiteral("DV00C0FFEE00C0FFEE")});
        catalogue.applyCatalogue(answer);
        return true;
    }

    // Members are built top to bottom and destroyed in reverse. The folder comes first so that it
    // is removed last, after everything that may still have files in it; each object below must
    // follow the ones it is given.
    QTemporaryDir folders;
    FakeDeviceHost host;
    DeviceChannel device{&host};
    BackendClient backend;
    AccountSummary account;
    MessageBar messages;
    DialogService dialogs;
    FakeClipboard clipboard;
    CatalogueStore catalogue{backend, messages};
    PolicyHolder policy;
    WatermarkTextSource watermarkText{account, Clock::system()};
    ClassLearningHolder classLearning{backend};
    SecurityGuard guard{backend, account, Clock::system()};
    ProgressQueues queues{backend, device, Clock::system()};
    DanmakuPreference danmakuPreference{device};
    StudyPages pages{{Clock::system(), backend, account, device, messages, clipboard, queues, catalogue,
                      classLearning, guard, policy, &noSubtitles, dialogs, danmakuPreference}};
    AppServices services;
};

// Passing null through lets calls be nested: if one step of a path is missing or holds no object,
// the whole path yields null instead of crashing.
QObject *part(QObject *object, const char *name)
{
    return object ? object->property(name).value<QObject *>() : nullptr;
}

} // namespace

// The study page on the reference backend, through its QML as a student uses it: a danmaku
// drifts in the band, a question holding markup shows as written, a note appears in the
// timeline, a rating is stored, D hides the band and the choice is saved, and B makes a
// local picture that is saved as a file and then a bookmark in the timeline.
class E2eStudyInteractionsTest : public QObject
{
    Q_OBJECT

private slots:
    // The order matters: the client needs the running server for its transport and CA file, and
    // the page needs a signed-in client. If a check fails here, Qt Test skips the test slots.
    void initTestCase()
    {
        QVERIFY2(m_server.start({"--seed-demo", "--enable-test-actions", "--media-dir",
                                 qEnvironmentVariable("VELTRANO_TEST_MEDIA")}),
                 qPrintable(m_server.errorString()));
        m_client = std::make_unique<Client>(m_server);
        QVERIFY(m_client->signIn());
        QVERIFY(m_ui.load(studySource, {{QStringLiteral("services"), QVariant::fromValue(&m_client->services)}},
                          QSize(1280, 800)));
        m_page = m_ui.root;
        QObject *session = part(m_page, "session");
        QVERIFY(session);
        m_player = part(session, "player");
        m_interactions = part(part(session, "interactions"), "lesson");
        // Waiting for either outcome ends the wait early on an engine error, and the next check
        // then prints the error text instead of a bare timeout.
        QVERIFY(QTest::qWaitFor([&] { return m_player->property("ready").toBool()
                                             || m_player->property("hasError").toBool(); }, 30000));
        QVERIFY2(m_player->property("ready").toBool(), qPrintable(m_player->property("errorText").toString()));
        // The first load must be over before a slot posts anything, so that its result cannot mix
        // with what the tests add.
        QTRY_VERIFY_WITH_TIMEOUT(!m_interactions->property("loading").toBool(), 10000);
        m_ui.screenshot(QStringLiteral("study-wide"));
    }

    void cleanupTestCase()
    {
        m_ui.root = nullptr;
    }

    void danmakuDriftsInTheBand()
    {
        // The time in milliseconds makes the text new on each run, so a match cannot come from an
        // older comment.
        const QString text = QStringLiteral("这一段讲得真清楚 %1").arg(QDateTime::currentMSecsSinceEpoch());
        type(QStringLiteral("danmakuComposerField"), text);
        click(QStringLiteral("danmakuComposerButton"));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("feedbackFlashText")), QStringLiteral("弹幕已发送"), 10000);
        QCOMPARE(textOf(QStringLiteral("danmakuComposerField")), QString());
        // value(0) gives an empty string for an empty list, so a missing comment fails the
        // comparison instead of reading out of range.
        QCOMPARE(m_interactions->property("bandComments").toStringList().value(0), text);

        // The band runs over the stage while the controls show, in the wide arrangement.
        showStageControls();
        QQuickItem *band = m_ui.find(QStringLiteral("stageDanmakuBand"));
        QVERIFY(band && band->isVisible());
        QCOMPARE(textOf(QStringLiteral("danmakuBubbleText")), text);
        m_ui.screenshot(QStringLiteral("study-danmaku"));
    }

    void questionWithMarkupShowsAsWritten()
    {
        click(QStringLiteral("studyTab_1"));
        // The image source points at the local machine, so even a tag that was rendered would not
        // reach an outside host.
        const QString question = QStringLiteral("<b>傅里叶</b><img src=\"https://127.0.0.1:9/x.png\"> 怎么理解？");
        type(QStringLiteral("questionComposerField"), question);
        click(QStringLiteral("questionComposerButton"));
        QTRY_VERIFY_WITH_TIMEOUT(textsOf(QStringLiteral("discussionContent")).contains(question), 10000);
        QVERIFY(m_interactions->property("chipText").toString().endsWith(QStringLiteral(" 条互动")));
        QCOMPARE(textOf(QStringLiteral("interactionChip")), m_interactions->property("chipText").toString());
        // The chip opens the sheet of the same discussion.
        click(QStringLiteral("interactionChip"));
        QTRY_COMPARE(textOf(QStringLiteral("sheetCount")), m_interactions->property("countText").toString());
        click(QStringLiteral("sheetClose"));
        QTRY_VERIFY(!shown(QStringLiteral("sheetCount")));
        // A QML Text keeps the string it was given in its text property however it draws it, so
        // the comparison above cannot reveal rendered markup. This looks at the window's items for
        // that.
        const QStringList styled = WindowProbe::markupRenderedAsStyle(&m_ui.window);
        QVERIFY2(styled.isEmpty(), qPrintable(styled.join(QLatin1Char('\n'))));
    }

    void noteShowsInTheTimeline()
    {
        click(QStringLiteral("studyTab_2"));
        const QString note = QStringLiteral("抽样定理：采样频率至少两倍带宽");
        type(QStringLiteral("noteComposerField"), note);
        click(QStringLiteral("noteComposerButton"));
        QTRY_VERIFY_WITH_TIMEOUT(textsOf(QStringLiteral("timelineText")).contains(note), 10000);
        QCOMPARE(textOf(QStringLiteral("noteComposerField")), QString());
    }

    void ratingIsStored()
    {
        click(QStringLiteral("studyTab_3"));
        click(QStringLiteral("ratingStar4"));
        // Compared without a wait: the chip must show the new rating as soon as the star is
        // clicked, while the stored value below may take up to ten seconds.
        QCOMPARE(textOf(QStringLiteral("ratingChip")), QStringLiteral("4 分"));
        QVERIFY(QTest::qWaitFor([&] { return storedRating() == 4; }, 10000));
    }

    void keyDHidesTheBandAndKeepsTheChoice()
    {
        showStageControls();
        QQuickItem *lane = m_ui.find(QStringLiteral("danmakuLaneSlot"));
        QVERIFY(lane && lane->isVisible());
        // Earlier slots type into fields. The page needs the focus back, or the key would go to a
        // field as text instead of acting as a shortcut.
        m_page->forceActiveFocus();
        QTest::keyClick(&m_ui.window, Qt::Key_D);
        QTRY_VERIFY(!lane->isVisible());
        QTRY_COMPARE(preferenceFile(), QByteArray("off"));
        // The second press also restores the band for the full-screen slot, which expects to see
        // one.
        QTest::keyClick(&m_ui.window, Qt::Key_D);
        QTRY_VERIFY(lane->isVisible());
        QTRY_COMPARE(preferenceFile(), QByteArray("on"));
    }

    void keyBSavesAPictureThenKeepsABookmark()
    {
        m_page->forceActiveFocus();
        QTest::keyClick(&m_ui.window, Qt::Key_B);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("localCaptureMain")), 10000);
        m_ui.screenshot(QStringLiteral("study-capture"));
        click(QStringLiteral("localCaptureMain"));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("localCaptureMain")), QStringLiteral("已保存"), 20000);
        const QDir folder(m_client->folders.filePath(QStringLiteral("Pictures/VELTRANO")));
        const QStringList files = folder.entryList({QStringLiteral("*.png")}, QDir::Files);
        // Exactly one file can be expected because the folder is new for this run and only this
        // slot saves a picture.
        QCOMPARE(files.size(), 1);
        // Loading the file proves it holds a decodable image, not merely that a file with the
        // right ending exists.
        QVERIFY(!QImage(folder.filePath(files.first())).isNull());
        click(QStringLiteral("localCaptureClose"));
        QTRY_VERIFY(!shown(QStringLiteral("localCaptureMain")));
        QTRY_COMPARE(textOf(QStringLiteral("feedbackFlashText")),
                     QStringLiteral("本地图片不上传云端，请以截图窗口的保存结果为准"));

        m_page->forceActiveFocus();
        QTest::keyClick(&m_ui.window, Qt::Key_B);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("localCaptureBookmark")), 10000);
        click(QStringLiteral("localCaptureBookmark"));
        // Only the start is compared, because the rest of the message varies with the bookmark.
        QTRY_VERIFY_WITH_TIMEOUT(textOf(QStringLiteral("feedbackFlashText")).startsWith(QStringLiteral("已保存截图标记 ")),
                                 10000);
        click(QStringLiteral("studyTab_2"));
        QTRY_VERIFY(!textsOf(QStringLiteral("timelineLabel")).filter(QRegularExpression(QStringLiteral("^截图标记 "))).isEmpty());
    }

    // The full-screen page: its own band, and its bar that sends with Enter.
    void fullScreenBarSends()
    {
        m_page->forceActiveFocus();
        QTest::keyClick(&m_ui.window, Qt::Key_F);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("fullScreenPage")), 10000);
        QVERIFY(shown(QStringLiteral("fullScreenDanmakuBand")));
        click(QStringLiteral("danmakuBarButton"));
        QQuickItem *field = nullptr;
        // The lookup is repeated on each try, as the field may not exist yet; the null test comes
        // first so that the focus is only asked of a found item.
        QTRY_VERIFY((field = shown(QStringLiteral("fullScreenDanmakuField"))) && field->hasActiveFocus());
        const QString text = QStringLiteral("全屏也能发 %1").arg(QDateTime::currentMSecsSinceEpoch());
        type(QStringLiteral("fullScreenDanmakuField"), text);
        m_ui.screenshot(QStringLiteral("full-screen-bar"));
        QTest::keyClick(&m_ui.window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("feedbackFlashText")), QStringLiteral("弹幕已发送"), 10000);
        QTRY_VERIFY(!shown(QStringLiteral("fullScreenDanmakuBar")));
        QVERIFY(textsOf(QStringLiteral("danmakuBubbleText")).contains(text));
        m_ui.screenshot(QStringLiteral("full-screen-band"));
        // Leaving full screen here lets the next slot start on the ordinary page.
        QTest::keyClick(&m_ui.window, Qt::Key_Escape);
        QTRY_VERIFY(!shown(QStringLiteral("fullScreenPage")));
    }

    // The narrow arrangement: the stage above the panel, each as wide as the page, and the
    // discussion in the panel's tab.
    void narrowArrangement()
    {
        m_ui.window.resize(820, 700);
        // The page gets its size directly, not only through the window, so both are 820 by 700
        // before the layout is measured.
        m_page->setSize(QSizeF(820, 700));
        QQuickItem *stage = m_ui.find(QStringLiteral("stageCard"));
        QQuickItem *panel = m_ui.find(QStringLiteral("studySidePanel"));
        QVERIFY(stage && panel);
        // Only this check waits for the new layout; the two after it rely on it having settled.
        // For example, with a stage at y 10 and 400 high, the panel must start at 410 or lower.
        QTRY_COMPARE(panel->x(), stage->x());
        QVERIFY(panel->y() >= stage->y() + stage->height());
        QCOMPARE(panel->width(), stage->width());
        click(QStringLiteral("studyTab_1"));
        QTRY_VERIFY(shown(QStringLiteral("discussionContent")));
        m_ui.screenshot(QStringLiteral("study-narrow"));
    }

private:
    // Several items may share a name, so this returns the first visible one, or null. An item
    // inside a hidden parent counts as hidden too.
    QQuickItem *shown(const QString &name) const
    {
        for (QQuickItem *item : m_ui.findAll(name)) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }

    QString textOf(const QString &name) const
    {
        QQuickItem *item = shown(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    void click(const QString &name)
    {
        QQuickItem *target = nullptr;
        QTRY_VERIFY2((target = shown(name)), qPrintable(name));
        QVERIFY(target->isEnabled());
        // The spy is set up before the update is requested so that the frame cannot be missed. A
        // drawn frame brings the layout up to date before the click position is taken; after two
        // seconds without one the click goes ahead anyway.
        QSignalSpy swapped(&m_ui.window, &QQuickWindow::frameSwapped);
        m_ui.window.update();
        swapped.wait(2000);
        WindowProbe::click(&m_ui.window, target);
    }

    // The committed text is inserted at the cursor, so the field must be empty beforehand for the
    // final comparison to hold. The event is delivered synchronously, which is why that comparison
    // needs no wait.
    void type(const QString &field, const QString &text)
    {
        click(field);
        QTRY_VERIFY(shown(field)->hasActiveFocus());
        // As an input method commits Chinese text.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(m_ui.window.focusObject(), &commit);
        QCOMPARE(textOf(field), text);
    }

    void showStageControls()
    {
        QObject *stage = part(part(part(m_page, "session"), "controls"), "stage");
        // The call is a toggle, so it is made only when the controls are hidden; otherwise it
        // would hide them.
        if (!stage->property("visible").toBool())
            QMetaObject::invokeMethod(stage, "toggleControls");
        // The band only runs while the controls show; a playing lesson hides them after 4 s.
        if (m_player->property("playing").toBool())
            QMetaObject::invokeMethod(stage, "togglePlay");
        QTRY_VERIFY(stage->property("visible").toBool() && !m_player->property("playing").toBool());
    }

    // Unlike textOf(), this includes hidden items, so a match shows that the text is present, not
    // that it can be seen.
    QStringList textsOf(const QString &name) const
    {
        QStringList texts;
        for (QQuickItem *item : m_ui.findAll(name))
            texts.append(item->property("text").toString());
        return texts;
    }

    int storedRating() const
    {
        const Json reply = QCoro::waitFor(m_client->backend.call(
            QStringLiteral("listLessonInteractions"),
            Json{{"phone", toStdString(phone)}, {"lessonId", "C27-COMM-L01"}}));
        const Json &rating = fieldOf(reply, "rating");
        // A lesson without a rating, or a rating without a score, reads as 0, which keeps the
        // caller's wait for 4 going.
        return rating.is_object() ? rating.value("score", 0) : 0;
    }

    QByteArray preferenceFile() const
    {
        // The path continues the data folder given to the fake host in Client. A file not yet
        // written reads as empty, which matches neither "on" nor "off", so callers keep retrying.
        QFile file(m_client->folders.filePath(QStringLiteral("data/learning/danmaku-visible")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Destroyed in reverse order: the window goes before the client whose services the page uses,
    // and the server goes last.
    ServerProcess m_server;
    std::unique_ptr<Client> m_client;
    ComponentHost m_ui;
    // These three are borrowed pointers, set once in initTestCase and not owned here.
    QQuickItem *m_page = nullptr;
    QObject *m_player = nullptr;
    QObject *m_interactions = nullptr;
};

QTEST_MAIN(E2eStudyInteractionsTest)
#include "tst_e2e_study_interactions.moc"
