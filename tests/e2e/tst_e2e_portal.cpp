#include "app/application.h"
#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/session_store.h"
#include "backend/sign_in_completion.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "catalogue/material_access.h"
#include "catalogue/policy_holder.h"
#include "catalogue/watermark_text_source.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "media/mpv_engine_factory.h"
#include "screens/account_page.h"
#include "screens/app_services.h"
#include "screens/live_rooms.h"
#include "screens/portal_shell.h"
#include "screens/ui_setup.h"
#include "support/async_test.h"
#include "support/fake_clipboard.h"
#include "support/fake_device_host.h"
#include "support/server_process.h"
#include "ui/component_host.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

// The client's portal objects as the composition root wires them, around the HTTPS backend
// client of a veltrano-server and a scripted native side (the session is not remembered,
// so no secret store is needed).
struct Client
{
    explicit Client(const ServerProcess &server)
        : backend(clientTransportTo(server)),
          sessionStore(device, folders()),
          completion(backend, account),
          gate({backend, device, sessionStore, completion, messages, folders(), QStringLiteral("windows")},
               QStringLiteral("测试备案号")),
          liveRooms({backend, account, device, catalogue, Clock::system()})
    {
        host.answer(QStringLiteral("getApplicationDataPath"), dataDir.path());
        host.answer(QStringLiteral("getInstallDeviceId"), QStringLiteral("DV00C0FFEE00C0FFEE"));
        backend.setAppVersion(QStringLiteral("1.1.15"));
        Application::connectBootstrap(completion, catalogue, policy, classLearning);
        liveRooms.setEngineFactory(mpvEngineFactory(server.caFile()));
        services.sessionGate = &gate;
        services.messageBar = &messages;
        services.dialogs = &dialogs;
        services.account = &account;
        services.catalogue = &catalogue;
        services.policyHolder = &policy;
        services.watermarkText = &watermarkText;
        services.classLearning = &classLearning;
        services.liveRooms = &liveRooms;
        services.backend = &backend;
        services.device = &device;
        services.clipboard = &clipboard;
        services.sessionStore = &sessionStore;
        services.siteFilingNumber = QStringLiteral("测试备案号");
        gate.start();
    }

    FolderEnvironment folders() const
    {
        FolderEnvironment environment;
        environment.home = dataDir.path();
        environment.tempFolder = dataDir.path();
        return environment;
    }

    // Signs in through the sign-in screen's controller; false when the portal did not open.
    bool signIn(const QString &phone, const QString &password)
    {
        SignInForm *screen = gate.signInForm();
        if (!screen)
            return false;
        screen->setPhone(phone);
        screen->setPassword(password);
        screen->setAgreed(true);
        screen->setRemember(false);
        awaitTask(screen->signIn());
        return gate.signedIn();
    }

    QTemporaryDir dataDir;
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
    SessionStore sessionStore;
    SignInCompletion completion;
    SessionGate gate;
    LiveRooms liveRooms;
    AppServices services;
};

// GETs a link as a browser on this device would, trusting the test CA.
struct Download
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

Download download(const QString &link, const QString &caFile)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(link)};
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = tls.caCertificates();
    authorities.append(QSslCertificate::fromPath(caFile));
    tls.setCaCertificates(authorities);
    request.setSslConfiguration(tls);
    QNetworkReply *reply = network.get(request);
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        reply->abort(); // shows as status 0
    Download result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                    reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    delete reply;
    return result;
}

} // namespace

// The student portal against the reference backend: sign in, refresh, open a material,
// watch the live room, and delete an account.
class PortalEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepareUi();
        QVERIFY2(QFile::exists(qEnvironmentVariable("VELTRANO_TEST_MEDIA") + "/C27-COMM-L01"),
                 "the make-test-media fixture did not run");
        QVERIFY2(m_server.start({"--seed-demo", "--media-dir", qEnvironmentVariable("VELTRANO_TEST_MEDIA")}),
                 qPrintable(m_server.errorString()));
    }

    void refreshAndOpenAMaterial()
    {
        Client client(m_server);
        QVERIFY(client.signIn("13800000001", "study2027"));
        QVERIFY(!client.catalogue.courses().isEmpty());

        PortalShell shell;
        shell.setCatalogue(&client.catalogue);
        awaitTask(shell.courseRefresh()->run());
        QCOMPARE(client.messages.text(), QString("课程已更新"));

        const auto material = std::find_if(client.catalogue.materials().begin(), client.catalogue.materials().end(),
                                           [](const MaterialRecord &m) { return m.kind == "pdf"; });
        QVERIFY(material != client.catalogue.materials().end());
        MaterialAccess access({client.backend, client.account, client.catalogue, client.clipboard,
                               client.messages, client.dialogs});
        QCoro::connect(access.openMaterial(*material), &access, [] {});
        QTRY_VERIFY_WITH_TIMEOUT(client.dialogs.isOpen(), 10000);
        QCOMPARE(client.dialogs.title(), material->title);
        const QString link = client.clipboard.text;
        QVERIFY(link.startsWith("https://127.0.0.1:"));

        const Download file = download(link, m_server.caFile());
        QCOMPARE(file.status, 200);
        QVERIFY2(file.contentType.startsWith("application/pdf"), file.contentType.constData());
        QVERIFY(file.body.startsWith("%PDF-"));
        client.dialogs.choose(QStringLiteral("知道了"));
    }

    void liveRoomPlaysTheStream()
    {
        Client client(m_server);
        QVERIFY(client.signIn("13800000001", "study2027"));
        QVERIFY(!client.catalogue.liveSessions().isEmpty());
        const QString liveId = client.catalogue.liveSessions().first().id;

        ComponentHost host;
        QQuickItem *page = host.load("import Veltrano.Ui\nLiveRoomPage {}",
                                     {{"services", QVariant::fromValue(&client.services)}, {"liveId", liveId}},
                                     QSize(960, 900));
        QVERIFY(page);
        auto *room = page->property("room").value<LiveRoom *>();
        QVERIFY(room);
        QTRY_COMPARE_WITH_TIMEOUT(room->statusText(), QString("直播中"), 30000);
        QVERIFY(room->engine());
        const QByteArray frame = QCoro::waitFor(room->engine()->grabFrame(160, 90));
        QCOMPARE(frame.size(), 160 * 90 * 4);
        QVERIFY(std::any_of(frame.begin(), frame.end(), [](char byte) { return quint8(byte) > 40; }));
        // A typed message goes to the top of the list and the field empties.
        QQuickItem *input = host.find("liveMessageInput");
        QVERIFY(input);
        input->forceActiveFocus();
        for (const char c : QByteArray("hello class"))
            QTest::keyClick(&host.window, c);
        QCOMPARE(room->inputText(), QString("hello class"));
        QTest::keyClick(&host.window, Qt::Key_Return);
        QCOMPARE(room->messages().first(), QString("hello class"));
        QCOMPARE(input->property("text").toString(), QString());

        QTest::qWait(500); // let the surface draw a picture for the screenshot
        host.screenshot("live-room-playing");
    }

    void deletedAccountCannotSignInAgain()
    {
        Client client(m_server);
        QVERIFY(client.signIn("13800000008", "farewell2027"));
        AccountPage page;
        page.setServices(&client.services);

        awaitTask(page.deleteAccount(QStringLiteral("wrong-password")));
        QVERIFY(client.gate.signedIn());
        QVERIFY(!client.messages.text().isEmpty());

        awaitTask(page.deleteAccount(QStringLiteral(" farewell2027 ")));
        QCOMPARE(client.messages.text(), QString("账号已注销"));
        QTRY_VERIFY_WITH_TIMEOUT(!client.gate.signedIn() && client.gate.signInForm(), 10000);
        QCOMPARE(client.messages.text(), QString("账号已注销"));

        QVERIFY(!client.signIn("13800000008", "farewell2027"));
        QVERIFY(!client.gate.signInForm()->message().isEmpty());
    }

private:
    ServerProcess m_server;
};

QTEST_MAIN(PortalEndToEndTest)
#include "tst_e2e_portal.moc"
