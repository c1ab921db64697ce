/*
 * Drives sign-in, resume and sign-out against a real server process and checks the result in the
 * client's objects, its request log and its secret store. Building a second Client on the same
 * server stands for a restart, because the stored session outlives the first one. The program runs
 * in layers: main starts it again inside a private D-Bus session, and one test starts it once more
 * with a dead bus address. Environment flags tell a copy which layer it is. The tests share the
 * home folder, data folder and secret store of that session, while each starts its own server.
 */
#include "app/application_identity.h"
#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/session_store.h"
#include "backend/sign_in_completion.h"
#include "catalogue/catalogue_store.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "host/linux/linux_device_host.h"
#include "screens/session_gate.h"
#include "support/async_test.h"
#include "support/server_process.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Only its presence counts, not its value. main sets it for the copy it starts, which would
// otherwise start yet another one.
const char privateSessionFlag[] = "VELTRANO_E2E_PRIVATE_KEYRING";
// Marks the extra process of signInWithoutASecretServiceLastsOneRun. That process inherits the
// flag above as well, so its main goes straight to the tests.
const char noSecretServiceFlag[] = "VELTRANO_E2E_NO_SECRET_SERVICE";

// One run of the client: the real Linux host with its secret store, the HTTPS backend
// client, the catalogue fed by the sign-in answer and the session gate, as the composition
// root wires them.
struct Client
{
    // Members missing from this list get their values from the initializers at their declarations;
    // the order of construction is that of the declarations, not of this list.
    explicit Client(const ServerProcess &server)
        : backend(clientTransportTo(server)),
          store(device),
          completion(backend, account),
          gate({backend, device, store, completion, messages}, QStringLiteral("备案号"))
    {
        // The version and the catalogue sink are set before the gate starts, so both are in place
        // for anything the start sets off.
        backend.setAppVersion(QStringLiteral("1.1.15"));
        // The lambda keeps a pointer to this Client, so a Client must stay where it was built. It
        // is also why a test can read courses right after sign-in without a refresh.
        completion.setCatalogueSink([this](const Json &answer) { catalogue.applyCatalogue(answer); });
        gate.start();
    }

    // Signs in through the screen and waits for the portal.
    bool signIn(const QString &phone, const QString &password, bool remember = true)
    {
        // The gate can hand out no form; that counts as a failed sign-in here instead of a crash.
        SignInForm *screen = gate.signInForm();
        if (!screen)
            return false;
        screen->setPhone(phone);
        screen->setPassword(password);
        screen->setAgreed(true);
        screen->setRemember(remember);
        // Waits for the whole task, then asks the gate, so the result tells whether the portal was
        // reached and not merely whether the task ended.
        awaitTask(screen->signIn());
        return gate.signedIn();
    }

    // Lists the action names in log order. Tests compare the whole list, which also proves that no
    // further request was sent.
    QStringList actionsSent() const
    {
        QStringList actions;
        for (const Json &entry : backend.requestLog())
            actions.append(textOf(entry, "action"));
        return actions;
    }

    // The order of these members matters: device takes a pointer to host, and the later ones take
    // references to earlier ones. Destruction runs backwards, so the gate goes first and the host
    // last.
    LinuxDeviceHost host;
    DeviceChannel device{&host};
    BackendClient backend;
    AccountSummary account;
    MessageBar messages;
    // Stands before completion because completion's sink calls into it; this way it is still there
    // when completion is destroyed.
    CatalogueStore catalogue{backend, messages};
    SessionStore store;
    SignInCompletion completion;
    SessionGate gate;
};

// Finds a lesson by course and lesson id together, so the same lesson id in another course is not
// mistaken for it. Returns null if there is no match. The pointer leads into the catalogue's list,
// so look the lesson up again after a refresh instead of keeping it.
const LessonRecord *lessonIn(const CatalogueStore &catalogue, const QString &courseId,
                            const QString &lessonId)
{
    for (const CourseRecord &course : catalogue.courses()) {
        if (course.courseId != courseId)
            continue;
        for (const LessonRecord &lesson : course.lessons) {
            if (lesson.lessonId == lessonId)
                return &lesson;
        }
    }
    return nullptr;
}

} // namespace

// Sign-in, restart and sign-out against the reference backend, with the session kept in a
// real Secret Service inside a private D-Bus session.
class SignInEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void signInResumeAfterRestartAndSignOut()
    {
        // Declared outside the blocks below, so one server sees all three runs. The blocks end one
        // Client before the next begins, leaving only the server and what was stored to carry the
        // session over.
        ServerProcess server;
        QVERIFY2(server.start({"--seed-demo"}), qPrintable(server.errorString()));
        QString token;
        {
            Client first(server);
            SignInForm *screen = first.gate.signInForm();
            QVERIFY(screen);
            screen->start(); // nothing stored yet: no resume
            screen->setPhone("13800000001");
            screen->setPassword("study2027");
            screen->setAgreed(true);
            screen->submit();
            // submit() is not awaited, much like a button press, so the test polls the gate for up
            // to 15 seconds.
            QTRY_VERIFY_WITH_TIMEOUT(first.gate.signedIn(), 15000);
            QCOMPARE(first.gate.role(), PortalRole::student);
            QCOMPARE(first.account.displayName(), QString("陈思远"));
            // The mask keeps the first three and the last four digits: 13800000001 becomes
            // 138****0001.
            QCOMPARE(first.account.maskedPhone(), QString("138****0001"));
            QVERIFY(first.messages.text().isEmpty()); // the secret store took the session
            token = first.backend.sessionToken();
            QVERIFY(!token.isEmpty());
            // Exactly one request: start() on an empty store sent no resume before it.
            QCOMPARE(first.actionsSent(), QStringList{"loginAppAccount"});
        }
        {
            // A restart on the same stored session resumes it without the password.
            Client restarted(server);
            // Checked before start(), as this is what lets the form resume by itself. After a
            // session has ended on the server it is false, as a later test shows.
            QVERIFY(restarted.gate.autoResume());
            restarted.gate.signInForm()->start();
            QTRY_VERIFY_WITH_TIMEOUT(restarted.gate.signedIn(), 15000);
            QCOMPARE(restarted.actionsSent(), QStringList{"resumeAppSession"});
            QCOMPARE(restarted.backend.sessionToken(), token);
            QCOMPARE(restarted.backend.accountPhone(), QString("13800000001"));
            QCOMPARE(restarted.account.displayName(), QString("陈思远"));

            awaitTask(restarted.gate.signOut());
            QVERIFY(!restarted.gate.signedIn());
            // Entry 0 is the resume, so the sign-out is entry 1. value(1) gives an empty string
            // while the list is still shorter, which lets the check poll until the request is
            // logged.
            QTRY_COMPARE(restarted.actionsSent().value(1), QString("logoutAppSession"));
        }
        {
            // After the sign-out the next start shows an empty form and resumes nothing,
            // and the old token no longer opens a session.
            Client next(server);
            SignInForm *screen = next.gate.signInForm();
            // Awaited to the end, since an empty request log proves something only once the
            // attempt to resume is over.
            awaitTask(screen->resumeStoredSession(true));
            QCOMPARE(screen->phone(), QString());
            QVERIFY(next.actionsSent().isEmpty());

            // Sends the old token directly through the backend client, so the answer shows what
            // the server thinks of it, whatever the client has forgotten.
            Json request = Json::object();
            request["sessionToken"] = toStdString(token);
            request["deviceId"] = "ignored";
            const BackendResult stale =
                awaitTask(next.backend.call(QStringLiteral("resumeAppSession"), std::move(request)));
            QCOMPARE(textOf(stale, "code"), QString("SESSION_INVALID"));
        }
        // The server is stopped before its log is read, so the log covers the whole run, including
        // the refused resume. Neither the password nor the token may appear in it.
        server.stop();
        const QString log = server.standardError();
        QVERIFY(!log.contains("study2027"));
        QVERIFY(!log.contains(token));
    }

    // Support's reset on the command line signs the stored session out as a user sign-out
    // does: the secret store forgets it, the marker is written and the next start resumes
    // nothing and shows an empty form.
    void resetSessionOnTheCommandLine()
    {
        ServerProcess server;
        QVERIFY2(server.start({"--seed-demo"}), qPrintable(server.errorString()));
        {
            Client first(server);
            QVERIFY(first.signIn("13800000001", "study2027"));
            // Proves that a session was stored in the first place; without this the empty store
            // after the reset would prove nothing.
            QVERIFY(awaitTask(first.store.readStoredSession()).has_value());
        }

        QProcess reset;
        // The path of the client program comes from the environment, so whoever runs the tests
        // must set it. The process inherits this one's home, data folder and bus, and so works on
        // the same stored session.
        reset.start(qEnvironmentVariable("VELTRANO_STUDENT"), {"--reset-session"});
        QVERIFY2(reset.waitForFinished(60000), qPrintable(reset.errorString()));
        QCOMPARE(reset.exitCode(), 0);
        QVERIFY(QString::fromUtf8(reset.readAllStandardOutput()).contains("已退出本机保存的登录"));

        Client next(server);
        // Reads the store through the device before the form does anything, so the empty result
        // comes from the reset and not from this run.
        QCOMPARE(awaitTask(next.device.readSecureSession()), QString());
        const LearningFolder folder = awaitTask(next.device.learningFolder());
        // The marker lies in the learning folder, apart from the secret store, and so is checked
        // separately.
        QVERIFY(QFile::exists(QDir(folder.path).filePath(SessionStore::markerName)));
        SignInForm *screen = next.gate.signInForm();
        awaitTask(screen->resumeStoredSession(true));
        QCOMPARE(screen->phone(), QString());
        QVERIFY(next.actionsSent().isEmpty());
    }

    // The rows depend on the accounts that --seed-demo creates. The expected message is compared
    // as a whole, so a change in its wording must be made here too.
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
        SignInForm *screen = client.gate.signInForm();
        screen->setPhone(phone);
        screen->setPassword(password);
        screen->setAgreed(true);
        // Calls the form directly instead of Client::signIn, because the message it shows is
        // checked next.
        awaitTask(screen->signIn());
        QCOMPARE(screen->message(), message);
        QVERIFY(!client.gate.signedIn());
        // A refusal must leave no session in the backend client either, not just keep the gate
        // closed.
        QVERIFY(!client.backend.hasSession());
    }

    // Same path as a student's sign-in, but with an account of another role: the gate must report
    // superAdmin, where the first test's account gives student.
    void ownerRoleReachesTheGate()
    {
        ServerProcess server;
        QVERIFY2(server.start({"--seed-demo"}), qPrintable(server.errorString()));
        Client client(server);
        SignInForm *screen = client.gate.signInForm();
        screen->setPhone("13900000002");
        screen->setPassword("admin2027");
        screen->setAgreed(true);
        screen->setRemember(false);
        awaitTask(screen->signIn());
        QVERIFY(client.gate.signedIn());
        QCOMPARE(client.gate.role(), PortalRole::superAdmin);
    }

    // The secret store's bus connection is made once per process, so this case runs again
    // in a child process of its own whose session bus address leads nowhere.
    void signInWithoutASecretServiceLastsOneRun()
    {
        // The first pass only prepares the surroundings, runs the child and returns. The child
        // finds the flag set, skips this block and does the real test below.
        if (!qEnvironmentVariableIsSet(noSecretServiceFlag)) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            QDir(dir.path()).mkpath("home");
            QDir(dir.path()).mkpath("data");
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(noSecretServiceFlag, "1");
            environment.insert("HOME", dir.filePath("home"));
            environment.insert("XDG_DATA_HOME", dir.filePath("data"));
            // Replaces the inherited address of the private bus with a socket path in the new
            // folder where nothing listens, so connecting fails.
            environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.setProcessEnvironment(environment);
            // The name of the running test function is passed as an argument, so the child runs
            // this test alone and not the whole suite.
            child.start(QCoreApplication::applicationFilePath(),
                        QStringList{QString::fromLatin1(QTest::currentTestFunction())});
            QVERIFY2(child.waitForFinished(120000), qPrintable(child.errorString()));
            // The exit code means something only after a normal exit, so a crash is ruled out
            // first. Qt Test returns the number of failures, hence 0 for a pass.
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            return;
        }

        ServerProcess server;
        QVERIFY2(server.start({"--seed-demo"}), qPrintable(server.errorString()));
        {
            Client first(server);
            QVERIFY(first.signIn("13800000001", "study2027", true));
            // Sign-in succeeds although nothing could be stored; the user learns of it through
            // this message instead of an error.
            QCOMPARE(first.messages.text(),
                     QString("本机安全存储不可用，本次登录有效，下次需要重新登录"));
            QVERIFY(first.backend.hasSession());
        }
        {
            // Even in the same process a new Client starts signed out, since the session lived
            // only in the first one's memory.
            Client next(server);
            SignInForm *screen = next.gate.signInForm();
            QVERIFY(screen);
            awaitTask(screen->resumeStoredSession(true));
            QVERIFY(!next.gate.signedIn());
            QVERIFY(!next.backend.hasSession());
            QVERIFY(next.actionsSent().isEmpty());
            QVERIFY(!awaitTask(next.store.readStoredSession()));
        }
    }

    void sessionEndedOnTheServerSignsOutOnTheNextCall_data()
    {
        QTest::addColumn<QStringList>("serverArguments");
        // Chooses how the session ends: true ends it by a request, false waits until it has run
        // out.
        QTest::addColumn<bool>("revoke");

        // A one-second lifetime is a setting of the test server; waiting it out is no
        // product rule.
        QTest::newRow("expired") << QStringList{"--seed-demo", "--session-ttl", "1"} << false;
        QTest::newRow("revoked") << QStringList{"--seed-demo"} << true;
    }
    void sessionEndedOnTheServerSignsOutOnTheNextCall()
    {
        QFETCH(QStringList, serverArguments);
        QFETCH(bool, revoke);
        ServerProcess server;
        QVERIFY2(server.start(serverArguments), qPrintable(server.errorString()));
        {
            Client client(server);
            QVERIFY(client.signIn("13800000001", "study2027", true));
            QVERIFY(!client.catalogue.courses().isEmpty());
            const QString token = client.backend.sessionToken();
            if (revoke) {
                Json request = Json::object();
                request["sessionToken"] = toStdString(token);
                // Goes past the gate, so the client still believes it is signed in. The call is
                // logged like any other, which is why the count of logoutAppSession below is 1 for
                // this row and 0 for the expired one.
                const BackendResult revoked = awaitTask(
                    client.backend.call(QStringLiteral("logoutAppSession"), std::move(request)));
                QVERIFY(isTrue(revoked, "success"));
            } else {
                // Longer than the server's one-second session lifetime, so the token has run out
                // by the next request.
                QTest::qWait(1500);
            }
            QVERIFY(client.gate.signedIn()); // nothing has told the client yet

            // The first request after the end of the session is what reveals it; the refresh
            // reports failure and the log holds the reason.
            QVERIFY(!awaitTask(client.catalogue.refreshCourses()));
            const Json &last = client.backend.requestLog().back();
            QCOMPARE(textOf(last, "action"), QString("listMyCourses"));
            QCOMPARE(textOf(last, "code"), QString("SESSION_INVALID"));
            // The gate reacts to the refusal on its own, with no task here to await. Both
            // conditions are polled because the checks below need the sign-out to be finished, not
            // just begun.
            QTRY_VERIFY_WITH_TIMEOUT(!client.gate.signedIn() && !client.gate.signingOut(), 15000);
            QCOMPARE(client.messages.text(), QString("登录已失效，请重新登录，学习记录会保留"));
            QVERIFY(!client.backend.hasSession());
            QVERIFY(client.gate.signInForm());
            QVERIFY(!client.gate.autoResume());
            // An expiry is not a sign-out: the server is not told.
            QCOMPARE(client.actionsSent().count("logoutAppSession"), revoke ? 1 : 0);

            // The stored entry is reduced, not removed: the phone stays to fill in the form, while
            // the token is gone so that nothing can be resumed. An explicit sign-out, by contrast,
            // leaves the phone field empty.
            const std::optional<Json> stored = awaitTask(client.store.readStoredSession());
            QVERIFY(stored);
            QCOMPARE(textOf(*stored, "account"), QString("13800000001"));
            QVERIFY(!stored->contains("token"));
        }
        {
            // The next start shows the phone and resumes nothing.
            Client next(server);
            SignInForm *screen = next.gate.signInForm();
            awaitTask(screen->resumeStoredSession(true));
            QCOMPARE(screen->phone(), QString("13800000001"));
            QVERIFY(!next.gate.signedIn());
            QVERIFY(next.actionsSent().isEmpty());
        }
    }

    // A refresh brings the server's progress, which local events the server has not seen
    // yet may be newer than: the newer report gives position and duration, completion is
    // never taken back, and lessons without a local event take the server's values.
    void refreshKeepsNewerLocalProgress()
    {
        ServerProcess server;
        QVERIFY2(server.start({"--seed-demo"}), qPrintable(server.errorString()));
        Client client(server);
        QVERIFY(client.signIn("13800000001", "study2027", false));

        // Lessons the server reports progress for: two unfinished, one completed.
        struct Pick
        {
            QString courseId;
            // A copy, so the values from before the refresh can still be compared once the
            // catalogue has changed.
            LessonRecord lesson;
        };
        QList<Pick> unfinished;
        QList<Pick> finished;
        for (const CourseRecord &course : client.catalogue.courses()) {
            for (const LessonRecord &lesson : course.lessons) {
                // Lessons without an id cannot be looked up again, and those without a report time
                // give nothing to compare local events with.
                if (!lesson.lessonId.isEmpty() && lesson.progressUpdatedAtMs > 0)
                    (lesson.completed ? finished : unfinished).append({course.courseId, lesson});
            }
        }
        QVERIFY2(unfinished.size() >= 2 && !finished.isEmpty(),
                 "the demo account's progress is not what this test needs");
        const Pick &newer = unfinished.at(0);
        const Pick &older = unfinished.at(1);
        const Pick &untouched = finished.at(0);

        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The local event below is newer only if the server's report lies in the past, so this is
        // checked first.
        QVERIFY(newer.lesson.progressUpdatedAtMs < now);
        // The offsets make the local values differ from the server's: a saved position of 120000
        // ms gives 181000 ms. The merged record thus shows which side won.
        const qint64 newerPositionMs = newer.lesson.savedPosition.count() + 61000;
        const qint64 newerDurationMs = newer.lesson.savedDuration.count() + 1000;
        client.catalogue.applyLocalProgress(newer.courseId, newer.lesson.lessonId, newerPositionMs,
                                            newerDurationMs, now, true);
        // Older than the server's report: only its completion counts.
        client.catalogue.applyLocalProgress(older.courseId, older.lesson.lessonId, 1000, 2000,
                                            older.lesson.progressUpdatedAtMs - 1, true);

        QVERIFY(awaitTask(client.catalogue.refreshCourses()));
        QCOMPARE(client.actionsSent().constLast(), QString("listMyCourses"));

        const LessonRecord *merged = lessonIn(client.catalogue, newer.courseId, newer.lesson.lessonId);
        QVERIFY(merged);
        QCOMPARE(qint64(merged->savedPosition.count()), newerPositionMs);
        QCOMPARE(qint64(merged->savedDuration.count()), newerDurationMs);
        // The merged record keeps the time of the local event along with its values, not the time
        // of the server's report.
        QCOMPARE(merged->progressUpdatedAtMs, now);
        QVERIFY(merged->completed);

        merged = lessonIn(client.catalogue, older.courseId, older.lesson.lessonId);
        QVERIFY(merged);
        // Position, duration and time come from the server, and completion from the older local
        // event, so one record mixes both sides.
        QCOMPARE(merged->savedPosition, older.lesson.savedPosition);
        QCOMPARE(merged->savedDuration, older.lesson.savedDuration);
        QCOMPARE(merged->progressUpdatedAtMs, older.lesson.progressUpdatedAtMs);
        QVERIFY(merged->completed);

        merged = lessonIn(client.catalogue, untouched.courseId, untouched.lesson.lessonId);
        QVERIFY(merged);
        // Compares the whole record with the copy, so a change to any field that the comparison
        // covers is noticed.
        QCOMPARE(*merged, untouched.lesson);
    }
};

// Runs the tests inside a private D-Bus session with an unlocked Secret Service and fresh
// home and data folders, so the real secret store is used and nothing of the user's leaks in.
int main(int argc, char **argv)
{
    // Without the flag this process is only the launcher: it prepares the folders and environment,
    // waits for the copy that runs the tests and passes its result on.
    if (!qEnvironmentVariableIsSet(privateSessionFlag)) {
        QCoreApplication launcher(argc, argv);
        // Must outlive the child, which has its home and data in here; the folder is deleted when
        // this block is left.
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("home");
        QDir(dir.path()).mkpath("data");
        QDir(dir.path()).mkpath("runtime");
        // The runtime folder is expected to be open to its owner alone, so other permissions are
        // taken away.
        QFile::setPermissions(dir.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(privateSessionFlag, "1");
        environment.insert("HOME", dir.filePath("home"));
        environment.insert("XDG_DATA_HOME", dir.filePath("data"));
        environment.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
        environment.insert("VELTRANO_E2E_KEYRING_PASSWORD", "e2e-keyring");
        // Drops the address of the user's own bus; dbus-run-session sets a new one for what it
        // starts.
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.setProcessEnvironment(environment);
        child.setProgram("dbus-run-session");
        // The second "sh" fills $0, so "$@" holds this program's path and the arguments it was
        // given, such as a single test name. printf adds no newline, which would otherwise become
        // part of the password. Because of && the tests start only if the keyring daemon did, and
        // exec lets their exit code through unchanged.
        child.setArguments(QStringList{"--", "sh", "-c",
                                       "printf %s \"$VELTRANO_E2E_KEYRING_PASSWORD\" | "
                                       "gnome-keyring-daemon --unlock --components=secrets >/dev/null"
                                       " && exec \"$@\"",
                                       "sh", QCoreApplication::applicationFilePath()}
                           + launcher.arguments().mid(1));
        child.start();
        // No time limit here, as the length of the whole suite is not known; the waits inside the
        // tests have their own.
        if (!child.waitForStarted() || !child.waitForFinished(-1)) {
            qCritical("could not run the tests in a private D-Bus session: %s",
                      qPrintable(child.errorString()));
            return 1;
        }
        // A crash has no useful exit code, so it is reported as 1 and cannot pass for success.
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
    }
    // The client's own names, so that the data folder and the secret store are the ones the
    // client's command line uses.
    setApplicationIdentity();
    // Only the copy inside the private session gets here. The number of failures that qExec
    // returns becomes its exit code and reaches the launcher above.
    QGuiApplication app(argc, argv);
    SignInEndToEndTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_sign_in.moc"
