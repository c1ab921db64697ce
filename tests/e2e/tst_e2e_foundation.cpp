/*
 * Starts a server process inside each test body and drives the client's own classes against it
 * over HTTPS, so no case shares a server with another. Every test first checks that the server
 * started, then builds a backend client from its endpoint, runs one action and compares what the
 * client shows. The security case goes further and reads the stored row from the server's database
 * once the process has stopped.
 */
#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/https_transport.h"
#include "core/clock.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "screens/config_gate.h"
#include "security/security_guard.h"
#include "support/async_test.h"
#include "support/fake_clipboard.h"
#include "support/fake_device_host.h"
#include "support/server_process.h"

#include <QtTest>

// The client's real classes against the reference backend over TLS.
class FoundationEndToEndTest : public QObject
{
    Q_OBJECT

private:
    // The endpoint and the CA file are read here, once, so the server must already be running when
    // this is called.
    static std::unique_ptr<BackendClient> clientFor(const ServerProcess &server)
    {
        HttpsTransport::Settings settings;
        settings.endpoint = server.endpoint();
        settings.extraCaFile = server.caFile();
        auto client = std::make_unique<BackendClient>(std::make_unique<HttpsTransport>(settings));
        // This version lies below the minVersion 1.2.0 of the "required update" row: 1.1 comes
        // before 1.2. At 1.2.0 or above, that row's expectations would no longer fit.
        client->setAppVersion("1.1.15");
        return client;
    }

    // Member order matters: device points at host, and gate is given device, clipboard and
    // messages, so gate is built last and destroyed first. The backend is borrowed and must
    // outlive this object.
    struct Gate
    {
        explicit Gate(BackendClient &backend) : gate(backend, device, clipboard, messages, "备案号") {}
        FakeDeviceHost host;
        DeviceChannel device{&host};
        FakeClipboard clipboard;
        MessageBar messages;
        ConfigGate gate;
    };

private slots:
    void configGateFollowsTheServer_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("updateRequired");
        QTest::addColumn<QString>("link");

        QTest::newRow("defaults: open") << QStringList() << false << false << "";
        QTest::newRow("required update")
            << QStringList{"--set-config", "minVersion=1.2.0", "--set-config",
                           "downloadUrls.windows=https://download.example/setup.exe"}
            << true << true << "https://download.example/setup.exe";
        // Blocked without a required update: the two flags are compared separately because
        // maintenance sets only the first.
        QTest::newRow("maintenance behind a gateway")
            << QStringList{"--gateway-wrap", "--set-config", "disabled=true", "--set-config", "notice=维护中"}
            << true << false << "";
    }
    void configGateFollowsTheServer()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, blocked);
        QFETCH(bool, updateRequired);
        QFETCH(QString, link);

        ServerProcess server;
        QVERIFY2(server.start(arguments), qPrintable(server.errorString()));
        auto backend = clientFor(server);
        Gate g(*backend);
        awaitTask(g.gate.checkAppConfig());
        QVERIFY(!g.gate.checking());
        QCOMPARE(g.gate.blocked(), blocked);
        QCOMPARE(g.gate.updateRequired(), updateRequired);
        QCOMPARE(g.gate.downloadLink(), link);
        // The last log entry belongs to the config check, the only call made on this client.
        QCOMPARE(textOf(backend->requestLog().back(), "code"), QString("OK"));
    }

    void unknownActionComesBackAsBusinessFailure()
    {
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        auto backend = clientFor(server);
        // The refusal arrives as an ordinary result with a code, not as an exception, so awaitTask
        // returns it.
        const BackendResult result = awaitTask(backend->call("noSuchAction"));
        QVERIFY(!isTrue(result, "success"));
        QCOMPARE(textOf(result, "code"), QString("UNKNOWN_ACTION"));
        QVERIFY(!textOf(result, "requestId").isEmpty());
        QVERIFY(!result.contains("retryable"));
    }

    void securityRiskIsReported()
    {
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        auto backend = clientFor(server);
        backend->setSessionToken("session-token-e2e");
        backend->setAccountPhone("13800001234");
        AccountSummary account;
        account.publish({"王同学", "13800001234", "138****1234", "DV0011223344556677"});
        SecurityGuard guard(*backend, account, Clock::system());

        // The mixed case and the trailing space are deliberate test data: the row below must hold
        // the type exactly as it was passed in.
        guard.handleNativeCall("onSecurityRisk", QVariantMap{{"type", "Screen_Record "}});
        QVERIFY(guard.riskActive());
        // The report is sent in the background after handleNativeCall returns, so the log is
        // polled before back() is used.
        QTRY_VERIFY(!backend->requestLog().empty());
        QCOMPARE(textOf(backend->requestLog().back(), "action"), QString("reportSecurityEvent"));
        server.stop();

        const QList<QVariantList> events = server.database().rows(
            "SELECT phone, type, device_id, platform FROM security_events");
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0), QVariantList({"13800001234", "Screen_Record ", "DV0011223344556677", "windows"}));
        QVERIFY(!server.standardError().contains("session-token-e2e"));
    }
};

QTEST_GUILESS_MAIN(FoundationEndToEndTest)
#include "tst_e2e_foundation.moc"
