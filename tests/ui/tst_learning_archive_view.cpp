/*
 * Drives the archive page in a window against scripted backend answers and checks both what is
 * shown and what is sent. init() builds a new backend, catalogue and window host for each case;
 * the case scripts its list answers, calls load() and then waits with the QTRY macros, because the
 * page fills in through the event loop. Answers have to be scripted before load(), since loading
 * sends the first list request. The effect of a click is read back from the page's opened
 * property, the shared DialogService or the requests counted by the fake transport.
 */
#include "backend/account_summary.h"
#include "catalogue/catalogue_store.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "screens/app_services.h"
#include "support/fake_device_host.h"
#include "support/fake_transport.h"
#include "ui/component_host.h"
#include "ui/window_probe.h"

#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// A static plugin is linked in only if something refers to it; without this line the import of
// Veltrano.Ui in the page source would fail.
Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

// The handler copies the signal's three arguments into opened, where C++ can read them. An empty
// list means that the signal has not fired.
const QByteArray pageQml = R"(
import QtQuick
import Veltrano.Ui
LearningArchiveView {
    property var opened: []
    onOpenStudyPage: (courseId, lessonId, positionMs) => opened = [courseId, lessonId, positionMs]
}
)";

Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

// The archive page over a scripted backend: groups and tiles, text from outside shown as
// written, opening a bookmark, deleting through the confirmation, and the empty state.
class LearningArchiveViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void listsGroupsAndOpensTheLesson();
    void deletesAfterConfirmationAndShowsEmptyState();
    void emptyArchiveAndReloadButton();
    void runningCloudJobReopensItsDialog();

private:
    void load()
    {
        QVERIFY(m_host->load(pageQml, {{"services", QVariant::fromValue<QObject *>(&m_services)}}, QSize(720, 640)));
    }
    // Needs an item that already exists, because the result of find() is dereferenced at once.
    QString textOf(const QString &name) const { return m_host->find(name)->property("text").toString(); }
    FakeTransport &transport() { return *m_backend->transport; }

    // Members are destroyed in reverse order, so m_host and its page go first and m_backend, which
    // the catalogue and the page use, goes last.
    std::unique_ptr<FakeBackend> m_backend;
    AccountSummary m_account;
    MessageBar m_messages;
    DialogService m_dialogs;
    std::unique_ptr<CatalogueStore> m_catalogue;
    AppServices m_services;
    std::unique_ptr<ComponentHost> m_host;
};

void LearningArchiveViewTest::init()
{
    m_account.publish({QStringLiteral("陈思远"), QStringLiteral("13800000001"), QStringLiteral("138****0001"),
                       QStringLiteral("DV0000000000000001")});
    m_host.reset(); // the page of the previous case goes before the backend it used
    m_backend = std::make_unique<FakeBackend>();
    m_catalogue = std::make_unique<CatalogueStore>(m_backend->client, m_messages);
    m_catalogue->applyCatalogue(parse(R"({"success":true,"courses":[{"id":"C1","lessons":[{"id":"L1"},{"id":"L2"}]}]})"));
    // The backend and the catalogue are new objects in each case, so their addresses have to be
    // set again before a page is loaded.
    m_services.backend = &m_backend->client;
    m_services.account = &m_account;
    m_services.catalogue = m_catalogue.get();
    m_services.messageBar = &m_messages;
    m_services.dialogs = &m_dialogs;
    // The page asks for capture jobs as well as bookmarks. This empty answer keeps jobs out of the
    // bookmark cases; runningCloudJobReopensItsDialog() scripts its own.
    transport().answer(QStringLiteral("listLessonCaptures"), parse(R"({"success":true,"snapshots":[]})"));
    m_host = std::make_unique<ComponentHost>();
}

void LearningArchiveViewTest::listsGroupsAndOpensTheLesson()
{
    // The items arrive newest first by createdAt, with lesson L2 between the two of L1. The first
    // position, 3723000 ms, is 3723 s or 1 h 2 min 3 s, hence 1:02:03 below; the hour is left out
    // for the 65 s and 5 s items.
    transport().answer(QStringLiteral("listLessonSnapshots"), parse(R"({"success":true,"snapshots":[
        {"id":"s1","lessonTitle":"第一讲","courseId":"C1","lessonId":"L1","positionMs":3723000,"title":"<b>加粗</b><img src='https://x.test/a.png'>","createdAt":300},
        {"id":"s2","lessonTitle":"第二讲","courseId":"C1","lessonId":"L2","positionMs":65000,"note":"重点","createdAt":200},
        {"id":"s3","lessonTitle":"第一讲","courseId":"C1","lessonId":"L1","positionMs":5000,"createdAt":100}]})"));
    load();
    // Cards are numbered from 0, so the third one being there means that the whole list has
    // arrived.
    QTRY_VERIFY(m_host->find(QStringLiteral("archiveCard2")));
    QCOMPARE(m_host->findAll(QStringLiteral("archiveTimeCode")).first()->property("text").toString(),
             QStringLiteral("1:02:03"));
    QCOMPARE(m_host->findAll(QStringLiteral("archiveTitle")).first()->property("text").toString(),
             QStringLiteral("<b>加粗</b><img src='https://x.test/a.png'>"));
    // The probe returns the texts it objects to, so an empty list passes and a failure prints them
    // one per line.
    QVERIFY2(WindowProbe::markupRenderedAsStyle(&m_host->window).isEmpty(),
             qPrintable(WindowProbe::markupRenderedAsStyle(&m_host->window).join(QLatin1Char('\n'))));
    m_host->screenshot(QStringLiteral("learning-archive"));

    // The first lesson's two items stay together although the second lesson's falls between.
    QStringList tiles;
    for (QQuickItem *tile : m_host->findAll(QStringLiteral("archiveTimeCode")))
        tiles.append(tile->property("text").toString());
    QCOMPARE(tiles, (QStringList{"1:02:03", "00:05", "01:05"}));

    // Grouping gives the order s1, s3, s2, so card 2 is s2: lesson L2 at 65000 ms.
    WindowProbe::click(&m_host->window, m_host->find(QStringLiteral("archiveCard2")));
    QTRY_COMPARE(m_host->root->property("opened").toList(), (QVariantList{"C1", "L2", 65000.0}));
}

void LearningArchiveViewTest::deletesAfterConfirmationAndShowsEmptyState()
{
    transport().answer(QStringLiteral("listLessonSnapshots"),
                       parse(R"({"success":true,"snapshots":[{"id":"s1","lessonTitle":"第一讲","positionMs":1000}]})"));
    transport().answer(QStringLiteral("deleteLessonSnapshot"), parse(R"({"success":true})"));
    load();
    QTRY_VERIFY(m_host->find(QStringLiteral("archiveDelete0")));
    WindowProbe::click(&m_host->window, m_host->find(QStringLiteral("archiveDelete0")));
    QTRY_VERIFY(m_dialogs.isOpen());
    QCOMPARE(m_dialogs.title(), QStringLiteral("删除这条收藏？"));
    // Answers the dialog by the label of its button, without a click in the window.
    m_dialogs.choose(QStringLiteral("删除"));
    QTRY_VERIFY(m_host->find(QStringLiteral("archiveEmpty"))->isVisible());
    QCOMPARE(textOf(QStringLiteral("archiveMessage")), QStringLiteral("还没有收藏过画面。播放页点「截图」即可收进档案。"));
    // Still the one request made by load(): the tile disappears without the list being fetched
    // again.
    QCOMPARE(transport().sendCount(QStringLiteral("listLessonSnapshots")), 1);
}

void LearningArchiveViewTest::emptyArchiveAndReloadButton()
{
    // The queued answer serves the first request only; the standing answer on the next line then
    // serves the reload.
    transport().enqueue(QStringLiteral("listLessonSnapshots"), parse(R"({"success":false,"msg":"服务繁忙"})"));
    transport().answer(QStringLiteral("listLessonSnapshots"), parse(R"({"success":true,"snapshots":[{"id":"s1"}]})"));
    load();
    QTRY_COMPARE(textOf(QStringLiteral("archiveMessage")), QStringLiteral("服务繁忙"));
    QVERIFY(m_host->find(QStringLiteral("archiveEmpty"))->isVisible());
    m_host->screenshot(QStringLiteral("learning-archive-empty"));
    WindowProbe::click(&m_host->window, m_host->find(QStringLiteral("archiveReloadButton")));
    QTRY_VERIFY(m_host->find(QStringLiteral("archiveCard0")));
    QVERIFY(!m_host->find(QStringLiteral("archiveEmpty"))->isVisible());
    // The item s1 has neither a title nor a lesson title, so the tile falls back to a fixed label.
    QCOMPARE(m_host->findAll(QStringLiteral("archiveTitle")).first()->property("text").toString(),
             QStringLiteral("画面收藏"));
}

void LearningArchiveViewTest::runningCloudJobReopensItsDialog()
{
    FakeDeviceHost host;
    DeviceChannel device(&host);
    m_services.device = &device;
    transport().answer(QStringLiteral("listLessonSnapshots"), parse(R"({"success":true,"snapshots":[]})"));
    // With no bookmarks in the other list, this job is the only entry and becomes card 0.
    transport().answer(QStringLiteral("listLessonCaptures"), parse(R"({"success":true,"snapshots":[
        {"id":"J7","captureJobId":"J7","lessonTitle":"第二讲","lessonId":"L2","positionMs":65000,"note":"生成中"}]})"));
    transport().answer(QStringLiteral("getLessonCaptureQuota"),
                       parse(R"({"success":true,"enabled":true,"captureMode":"cloud","limit":3,"remaining":2})"));
    // A successful answer that is still pending: the dialog shows its message as the status and
    // offers a refresh, not the bookmark button.
    transport().answer(QStringLiteral("getLessonCapture"),
                       parse(R"({"success":true,"pending":true,"state":"uncertain","msg":"仍在排队"})"));
    load();
    QTRY_VERIFY(m_host->find(QStringLiteral("archiveCard0")));

    WindowProbe::click(&m_host->window, m_host->find(QStringLiteral("archiveCard0")));

    QTRY_COMPARE(textOf(QStringLiteral("cloudCaptureStatus")), QStringLiteral("仍在排队"));
    QCOMPARE(transport().sentFor(QStringLiteral("getLessonCapture")).constFirst()["jobId"], Json("J7"));
    QCOMPARE(textOf(QStringLiteral("cloudCaptureMain")), QStringLiteral("刷新结果"));
    QVERIFY(!m_host->find(QStringLiteral("cloudCaptureBookmark"))->isVisible());
    // The click on a running job went to the dialog and did not also open the lesson.
    QVERIFY(m_host->root->property("opened").toList().isEmpty());
    WindowProbe::click(&m_host->window, m_host->find(QStringLiteral("cloudCaptureClose")));
    // One request came from load(), the second from closing the dialog.
    QTRY_COMPARE(transport().sendCount(QStringLiteral("listLessonSnapshots")), 2); // reloaded
    // The channel is local to this case while m_services lives on into the next, so the pointer
    // must not outlast it.
    m_services.device = nullptr;
}

QTEST_MAIN(LearningArchiveViewTest)
#include "tst_learning_archive_view.moc"
