/*
 * Checks LinuxDeviceHost by calling invoke() directly or through a DeviceChannel, and by listening
 * to the native calls it emits. Where recorders matter, a RecorderWatch scans a FakeProcTree and
 * its findings must come out of the host as onSecurityRisk calls. The other tests point the watch
 * at a folder that does not exist, so the programs running on the machine cannot affect them.
 */
#include "host/device_channel.h"
#include "host/linux/linux_device_host.h"
#include "host/linux/recorder_watch.h"
#include "fake_proc_tree.h"
#include "support/async_test.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

using Kind = DeviceError::Kind;

// Needed for the data column that holds an expected error kind, or nothing when the call should
// succeed.
Q_DECLARE_METATYPE(std::optional<DeviceError::Kind>)

// The Linux host's own answers. The secret store and the screen saver service are not
// reached here: only argument checks that answer before either is asked.
class LinuxDeviceHostTest : public QObject
{
    Q_OBJECT
private slots:
    void recordersBecomeSecurityRisks();
    void pollingStartsWithTheScreenGuard();
    void answersWithoutPlatform_data();
    void answersWithoutPlatform();
    void fullscreenTogglesOnlyItsFlag();
    void picturesPathFollowsXdgUserDirs();
    void dataPathIsAbsolute();
};

void LinuxDeviceHostTest::recordersBecomeSecurityRisks()
{
    FakeProcTree proc;
    // With an hour between polls the timer stays out of the test, and only the explicit poll()
    // calls read the tree.
    auto *watch = new RecorderWatch(proc.root(), std::chrono::hours(1));
    LinuxDeviceHost host(watch);
    DeviceChannel channel(&host);
    QVariantList types;
    channel.setNativeHandler([&](const QString &method, const QVariant &arguments) {
        // A failing QCOMPARE leaves only this lambda: the test is marked as failed but goes on.
        QCOMPARE(method, QStringLiteral("onSecurityRisk"));
        types.append(arguments.toMap().value("type"));
    });

    proc.addProcess(7, "obs", {"obs"});
    watch->poll();
    // The second poll sees the same process and must add nothing, so the three polls give just two
    // entries.
    watch->poll();
    proc.removeProcess(7);
    watch->poll();

    QCOMPARE(types, (QVariantList{"screen_record", "screen_record_stopped"}));
}

void LinuxDeviceHostTest::pollingStartsWithTheScreenGuard()
{
    FakeProcTree proc;
    proc.addProcess(7, "obs", {"obs"});
    auto *watch = new RecorderWatch(proc.root(), std::chrono::milliseconds(10));
    LinuxDeviceHost host(watch);
    QSignalSpy calls(&host, &DeviceHost::nativeCall);

    // 50 ms would cover several 10 ms intervals, so no call by then shows that polling has not
    // begun, although a recorder is already in the tree.
    QTest::qWait(50);
    QCOMPARE(calls.size(), 0);

    const DeviceReply reply = awaitTask(host.invoke("enableScreenGuard", {}));
    QVERIFY(!reply.error);
    QCOMPARE(reply.value, QVariant(false)); // the window itself cannot be kept out of captures
    // Waits in the event loop for the first timed poll to report the recorder.
    QTRY_COMPARE(calls.size(), 1);
}

void LinuxDeviceHostTest::answersWithoutPlatform_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantMap>("arguments");
    QTest::addColumn<std::optional<Kind>>("error");
    QTest::addColumn<QVariant>("value");

    const auto failing = [](const char *name, const char *method, QVariantMap arguments, Kind kind) {
        // A failed call is expected to carry an invalid QVariant as its value.
        QTest::newRow(name) << method << arguments << std::optional(kind) << QVariant();
    };
    // DeviceChannel turns this error into an empty id for its caller.
    failing("install id left to the client", "getInstallDeviceId", {}, Kind::MissingHandler);
    failing("unknown method", "vibrate", {}, Kind::MissingHandler);
    failing("fullscreen without a window", "setFullscreen", {{"enabled", true}}, Kind::PlatformFailure);
    // No window is set in this test, yet the expected kind is Other and not PlatformFailure: the
    // argument has to be checked before the window.
    failing("fullscreen without enabled", "setFullscreen", {}, Kind::Other);
    failing("fullscreen with text enabled", "setFullscreen", {{"enabled", "true"}}, Kind::Other);
    failing("keep screen on without enabled", "setKeepScreenOn", {{"on", true}}, Kind::Other);
    failing("session value missing", "writeSecureSession", {}, Kind::Other);
    failing("session value not text", "writeSecureSession", {{"value", 5}}, Kind::Other);
    failing("url missing", "openUrl", {}, Kind::Other);

    // Backend-given addresses that are not web pages never reach the desktop.
    const auto refused = [](const char *name, const char *url) {
        // A refused address is a normal reply with the value false, not an error, whereas a
        // missing url is an error.
        QTest::newRow(name) << "openUrl" << QVariantMap{{"url", url}} << std::optional<Kind>() << QVariant(false);
    };
    refused("local file", "file:///usr/bin/xterm");
    refused("desktop entry", "file:///usr/share/applications/x.desktop");
    refused("script", "javascript:alert(1)");
    refused("other scheme", "smb://host/share");
    // The scheme alone would pass; the address is refused because it names no host.
    refused("no host", "https://");
    refused("relative", "download/app.exe");
}

void LinuxDeviceHostTest::answersWithoutPlatform()
{
    QFETCH(QString, method);
    QFETCH(QVariantMap, arguments);
    QFETCH(std::optional<Kind>, error);
    QFETCH(QVariant, value);

    LinuxDeviceHost host(new RecorderWatch(QStringLiteral("/nonexistent")));
    const DeviceReply reply = awaitTask(host.invoke(method, arguments));
    // Comparing presence first means that reply.error is known to be set when its kind is read
    // below.
    QCOMPARE(reply.error.has_value(), error.has_value());
    if (error)
        QCOMPARE(reply.error->kind, *error);
    QCOMPARE(reply.value, value);
}

void LinuxDeviceHostTest::fullscreenTogglesOnlyItsFlag()
{
    // Declared before the host, so it is destroyed after the host that points to it.
    QWindow window;
    // Starts maximized so that the test can see whether this flag survives going to fullscreen and
    // back.
    window.setWindowStates(Qt::WindowMaximized);
    LinuxDeviceHost host(new RecorderWatch(QStringLiteral("/nonexistent")));
    host.setWindow(&window);

    QCOMPARE(awaitTask(host.invoke("setFullscreen", {{"enabled", true}})).value, QVariant(true));
    QCOMPARE(window.windowStates(), Qt::WindowMaximized | Qt::WindowFullScreen);
    QCOMPARE(awaitTask(host.invoke("setFullscreen", {{"enabled", false}})).value, QVariant(true));
    QCOMPARE(window.windowStates(), Qt::WindowStates(Qt::WindowMaximized));
}

void LinuxDeviceHostTest::picturesPathFollowsXdgUserDirs()
{
    QTemporaryDir config;
    QFile dirs(config.filePath(QStringLiteral("user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    // The escaped bytes are the UTF-8 form of the folder name expected below, and $HOME has to be
    // replaced by the home path.
    dirs.write("XDG_PICTURES_DIR=\"$HOME/\xe5\x9b\xbe\xe7\x89\x87\"\n");
    dirs.close();
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    LinuxDeviceHost host(new RecorderWatch(QStringLiteral("/nonexistent")));
    DeviceChannel channel(&host);

    const QString pictures = awaitTask(channel.picturesFolder());

    // Comes before the comparison because a failing QCOMPARE returns at once and would leave the
    // variable pointing at the temporary folder.
    qputenv("XDG_CONFIG_HOME", previous);
    QCOMPARE(pictures, QDir::homePath() + QStringLiteral("/图片"));
}

void LinuxDeviceHostTest::dataPathIsAbsolute()
{
    // Makes QStandardPaths give test locations apart from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    LinuxDeviceHost host(new RecorderWatch(QStringLiteral("/nonexistent")));
    const DeviceReply reply = awaitTask(host.invoke("getApplicationDataPath", {}));
    QVERIFY(!reply.error);
    QVERIFY(QDir::isAbsolutePath(reply.value.toString()));
}

// QWindow needs a GUI application, which the guiless variant does not create.
QTEST_MAIN(LinuxDeviceHostTest)
#include "tst_linux_device_host.moc"
