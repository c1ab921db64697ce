#include "app/session_gate.h"
#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/https_transport.h"
#include "backend/session_store.h"
#include "backend/sign_in_completion.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "host/linux/linux_device_host.h"
#include "support/async_test.h"
#include "support/server_process.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const char privateSessionFlag[] = "VELTRANO_E2E_PRIVATE_KEYRING";

// One run of the client: the real Linux host with its secret store, the HTTPS backend
// client and the session gate, as the composition root wires them.
struct Client
{
    explicit Client(const ServerProcess &server)
        : backend(transportFor(server)),
          store(device),
          completion(backend, account),
          gate({backend, device, store, completion, messages, FolderEnvironment::fromProcess(),
                SignInController::hostPlatformName(), QStringLiteral("备案号")})
    {
        backend.setAppVersion(QStringLiteral("1.1.15"));
        gate.start();
    }

    static std::unique_ptr<BackendTransport> transportFor(const ServerProcess &server)
    {
        HttpsTransport::Settings settings;
        settings.endpoint = server.endpoint();
        settings.extraCaFile = server.caFile();
        return std::make_unique<HttpsTransport>(settings);
    }

    QStringList actionsSent() const
    {
        QStringList actions;
        for (const Json &entry : backend.requestLog())
            actions.append(textOf(entry, "action"));
        return actions;
    }

    LinuxDeviceHost host;
    DeviceChannel device{&host};
    BackendClient backend;
    AccountSummary account;
    MessageBar messages;
    SessionStore store;
    SignInCompletion completion;
    SessionGate gate;
};

} // namespace

// Sign-in, restart and sign-out against the reference backend, with the session kept in a
// real Secret Service inside a private D-Bus session.
class SignInEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void signInResumeAfterRestartAndSignOut()
    {
        ServerProcess server;
        QVERIFY2(server.start({"--seed-demo"}), qPrintable(server.errorString()));
        QString token;
        {
            Client first(server);
            SignInController *screen = first.gate.signInController();
            QVERIFY(screen);
            screen->start(); // nothing stored yet: no resume
            screen->setPhone("13800000001");
            screen->setPassword("study2027");
            screen->setAgreed(true);
            screen->submit();
            QTRY_VERIFY_WITH_TIMEOUT(first.gate.signedIn(), 15000);
            QCOMPARE(first.gate.role(), PortalRole::student);
            QCOMPARE(first.account.displayName(), QString("陈思远"));
            QCOMPARE(first.account.maskedPhone(), QString("138****0001"));
            QVERIFY(first.messages.text().isEmpty()); // the secret store took the session
            token = first.backend.sessionToken();
            QVERIFY(!token.isEmpty());
            QCOMPARE(first.actionsSent(), QStringList{"loginAppAccount"});
        }
        {
            // A restart on the same stored session resumes it without the password.
            Client restarted(server);
            QVERIFY(restarted.gate.autoResume());
            restarted.gate.signInController()->start();
            QTRY_VERIFY_WITH_TIMEOUT(restarted.gate.signedIn(), 15000);
            QCOMPARE(restarted.actionsSent(), QStringList{"resumeAppSession"});
            QCOMPARE(restarted.backend.sessionToken(), token);
            QCOMPARE(restarted.backend.accountPhone(), QString("13800000001"));
            QCOMPARE(restarted.account.displayName(), QString("陈思远"));

            awaitTask(restarted.gate.signOut());
            QVERIFY(!restarted.gate.signedIn());
            QTRY_COMPARE(restarted.actionsSent().value(1), QString("logoutAppSession"));
        }
        {
            // After the sign-out the next start shows an empty form and resumes nothing,
            // and the old token no longer opens a session.
            Client next(server);
            SignInController *screen = next.gate.signInController();
            awaitTask(screen->resumeStoredSession(true));
            QCOMPARE(screen->phone(), QString());
            QVERIFY(next.actionsSent().isEmpty());

            Json request = Json::object();
            request["sessionToken"] = toStdString(token);
            request["deviceId"] = "ignored";
            const BackendResult stale =
                awaitTask(next.backend.call(QStringLiteral("resumeAppSession"), std::move(request)));
            QCOMPARE(textOf(stale, "code"), QString("SESSION_INVALID"));
        }
        server.stop();
        const QString log = server.standardError();
        QVERIFY(!log.contains("study2027"));
        QVERIFY(!log.contains(token));
    }

    void refusedSignInsShowTheServersMessage_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");

        QTest::newRow("wrong password") << "13800000001" << "nope" << "手机号或密码错误";
        QTest::newRow("bound to another device")
            << "13800000006" << "device2027" << "该账号已绑定其他设备，请在原设备登录或联系班主任解绑";
        QTest::newRow("disabled") << "13800000007" << "paused2027" << "账号已停用，请联系班主任";
    }
    void refusedSignInsShowTheServersMessage()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, message);
        ServerProcess server;
        QVERIFY2(server.start({"--seed-demo"}), qPrintable(server.errorString()));
        Client client(server);
        SignInController *screen = client.gate.signInController();
        screen->setPhone(phone);
        screen->setPassword(password);
        screen->setAgreed(true);
        awaitTask(screen->signIn());
        QCOMPARE(screen->message(), message);
        QVERIFY(!client.gate.signedIn());
        QVERIFY(!client.backend.hasSession());
    }

    void ownerRoleReachesTheGate()
    {
        ServerProcess server;
        QVERIFY2(server.start({"--seed-demo"}), qPrintable(server.errorString()));
        Client client(server);
        SignInController *screen = client.gate.signInController();
        screen->setPhone("13900000002");
        screen->setPassword("admin2027");
        screen->setAgreed(true);
        screen->setRemember(false);
        awaitTask(screen->signIn());
        QVERIFY(client.gate.signedIn());
        QCOMPARE(client.gate.role(), PortalRole::superAdmin);
    }
};

// Runs the tests inside a private D-Bus session with an unlocked Secret Service and fresh
// home and data folders, so the real secret store is used and nothing of the user's leaks in.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet(privateSessionFlag)) {
        QCoreApplication launcher(argc, argv);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("home");
        QDir(dir.path()).mkpath("data");
        QDir(dir.path()).mkpath("runtime");
        QFile::setPermissions(dir.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(privateSessionFlag, "1");
        environment.insert("HOME", dir.filePath("home"));
        environment.insert("XDG_DATA_HOME", dir.filePath("data"));
        environment.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
        environment.insert("VELTRANO_E2E_KEYRING_PASSWORD", "e2e-keyring");
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.setProcessEnvironment(environment);
        child.setProgram("dbus-run-session");
        child.setArguments(QStringList{"--", "sh", "-c",
                                       "printf %s \"$VELTRANO_E2E_KEYRING_PASSWORD\" | "
                                       "gnome-keyring-daemon --unlock --components=secrets >/dev/null"
                                       " && exec \"$@\"",
                                       "sh", QCoreApplication::applicationFilePath()}
                           + launcher.arguments().mid(1));
        child.start();
        if (!child.waitForStarted() || !child.waitForFinished(-1)) {
            qCritical("could not run the tests in a private D-Bus session: %s",
                      qPrintable(child.errorString()));
            return 1;
        }
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
    }
    QGuiApplication app(argc, argv);
    SignInEndToEndTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_sign_in.moc"
