/*
 * Drives DeviceChannel against a scripted FakeDeviceHost and checks both sides: what a caller gets
 * for a native answer, and which method and arguments reach the host. A test scripts its host
 * first, then calls the channel and runs the returned coroutine to its end with awaitTask. Beyond
 * single calls, it covers a null or deleted host, folders created on disk, native calls that come
 * the other way, and a channel deleted while its call is still pending.
 */
#include "host/device_channel.h"
#include "support/async_test.h"
#include "support/fake_device_host.h"

#include <QFile>
#include <QTemporaryDir>

using Kind = DeviceError::Kind;

namespace {

// A scripted native answer: a value, or an error of some kind.
struct Answer
{
    // Not used when error is set. An invalid QVariant here plays the native null.
    QVariant value;
    std::optional<Kind> error;

    // Must run before the channel is called. An error takes precedence over the value and carries
    // the text "scripted", which the fullscreen test expects to find unchanged in what reaches the
    // caller.
    void applyTo(FakeDeviceHost &host, const QString &method) const
    {
        if (error)
            host.fail(method, *error, QStringLiteral("scripted"));
        else
            host.answer(method, value);
    }
};

// value({}) makes an invalid QVariant, which the data rows use as null.
Answer value(QVariant v) { return {std::move(v), std::nullopt}; }
Answer error(Kind kind) { return {{}, kind}; }

// Runs the channel method behind a wire name and gives what the caller gets (bool or text).
QVariant callerResult(DeviceChannel &channel, const QString &method)
{
    if (method == "openUrl")
        return awaitTask(channel.openUrl(QStringLiteral("https://example.test/a")));
    if (method == "writeSecureSession")
        return awaitTask(channel.writeSecureSession(QStringLiteral("{\"t\":1}")));
    if (method == "deleteSecureSession")
        return awaitTask(channel.deleteSecureSession());
    if (method == "getInstallDeviceId")
        return awaitTask(channel.installDeviceId());
    if (method == "readSecureSession")
        return awaitTask(channel.readSecureSession());
    // qFatal aborts the program, so a method name that no branch knows cannot pass as an empty
    // result.
    qFatal("no caller for %s", qPrintable(method));
}

} // namespace

// Lets an Answer travel through a data column to QFETCH. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Answer)

class DeviceChannelTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a _data slot before the test of the same name and then calls that test once for
    // each row.
    void callerHandlesAnswers_data();
    void callerHandlesAnswers();
    void argumentsOnTheWire_data();
    void argumentsOnTheWire();
    void emptyUrlIsNotSent_data();
    void emptyUrlIsNotSent();
    void fullscreenPassesOnlyOtherErrors_data();
    void fullscreenPassesOnlyOtherErrors();
    void ignoredResultsNeverFail();
    void withoutHostEveryCallFailsQuietly();
    void learningFolderUnavailable_data();
    void learningFolderUnavailable();
    void learningFolderIsCreatedWithParents();
    void learningFolderCreationFailure_data();
    void learningFolderCreationFailure();
    void nativeCallsReachTheHandler();
    void channelGoneWhileCallPending();
};

void DeviceChannelTest::callerHandlesAnswers_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QVariant>("expected");

    // These three methods share one rule: only a native bool true is success, and null, other
    // types and errors of each kind become false.
    for (const char *method : {"openUrl", "writeSecureSession", "deleteSecureSession"}) {
        const auto row = [&](const char *name, Answer answer, bool expected) {
            QTest::addRow("%s: %s", method, name) << method << answer << QVariant(expected);
        };
        row("true", value(true), true);
        row("false", value(false), false);
        row("null", value({}), false);
        // Text "true" and number 1 would both turn into true through QVariant::toBool, so these
        // two rows fail if the channel converts the answer instead of checking its type.
        row("text true", value("true"), false);
        row("number 1", value(1), false);
        row("object", value(QVariantMap{{"ok", true}}), false);
        row("missing handler", error(Kind::MissingHandler), false);
        row("platform failure", error(Kind::PlatformFailure), false);
        row("other error", error(Kind::Other), false);
    }

    const auto text = [](const char *method, const char *name, Answer answer, const char *expected) {
        QTest::addRow("%s: %s", method, name) << method << answer << QVariant(QString(expected));
    };
    text("getInstallDeviceId", "plain", value("DV0123456789ABCDEF"), "DV0123456789ABCDEF");
    // Only the outer white space goes. "host-id" does not look like the id in the row above and
    // must still be passed on as it is.
    text("getInstallDeviceId", "trimmed, format not checked", value("  host-id \n"), "host-id");
    text("getInstallDeviceId", "null", value({}), "");
    text("getInstallDeviceId", "empty", value(""), "");
    text("getInstallDeviceId", "blank", value(" \t "), "");
    // A conversion would give "42"; the expected empty text shows that a number is not accepted as
    // an id.
    text("getInstallDeviceId", "number", value(42), "");
    text("getInstallDeviceId", "missing handler", error(Kind::MissingHandler), "");
    text("getInstallDeviceId", "platform failure", error(Kind::PlatformFailure), "");
    text("getInstallDeviceId", "other error", error(Kind::Other), "");
    text("readSecureSession", "stored text", value("{\"sessionToken\":\"t\"}"), "{\"sessionToken\":\"t\"}");
    text("readSecureSession", "null", value({}), "");
    text("readSecureSession", "empty", value(""), "");
    // The caller cannot tell a wrong type or an error from an empty store: each gives empty text.
    text("readSecureSession", "object instead of text", value(QVariantMap{{"a", 1}}), "");
    text("readSecureSession", "bool", value(true), "");
    text("readSecureSession", "missing handler", error(Kind::MissingHandler), "");
    text("readSecureSession", "other error", error(Kind::Other), "");
}

void DeviceChannelTest::callerHandlesAnswers()
{
    QFETCH(QString, method);
    QFETCH(Answer, answer);
    QFETCH(QVariant, expected);

    FakeDeviceHost host;
    answer.applyTo(host, method);
    DeviceChannel channel(&host);

    QCOMPARE(callerResult(channel, method), expected);
    // Exactly one call, also in the error rows: a failed call is not tried again.
    QCOMPARE(host.callsOf(method).size(), 1);
}

void DeviceChannelTest::argumentsOnTheWire_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantMap>("arguments");
    using Call = std::function<QCoro::Task<>(DeviceChannel &)>;
    // The call itself is a column, so methods with different parameters and results can share one
    // test body.
    QTest::addColumn<Call>("call");

    // The channel's tasks have different result types; drop awaits one and discards its result so
    // that it fits Call. It takes the task by value, which keeps it alive in the coroutine frame,
    // and it captures nothing, since captures would live in the lambda object and not in the
    // frame.
    const auto drop = [](auto task) -> QCoro::Task<> { co_await std::move(task); };
    QTest::newRow("keep screen on") << "setKeepScreenOn" << QVariantMap{{"enabled", true}}
        << Call([=](DeviceChannel &c) { return drop(c.setKeepScreenOn(true)); });
    QTest::newRow("keep screen off") << "setKeepScreenOn" << QVariantMap{{"enabled", false}}
        << Call([=](DeviceChannel &c) { return drop(c.setKeepScreenOn(false)); });
    QTest::newRow("fullscreen") << "setFullscreen" << QVariantMap{{"enabled", true}}
        << Call([=](DeviceChannel &c) { return drop(c.setFullscreen(true)); });
    // The address loses its outer white space before it is sent, while the session value in the
    // next row keeps its spaces, because stored text has to come back exactly as it was written.
    QTest::newRow("url trimmed") << "openUrl" << QVariantMap{{"url", "https://a.test/x?y=1"}}
        << Call([=](DeviceChannel &c) { return drop(c.openUrl(" \thttps://a.test/x?y=1\n")); });
    QTest::newRow("session value") << "writeSecureSession" << QVariantMap{{"value", " {\"a\":1} "}}
        << Call([=](DeviceChannel &c) { return drop(c.writeSecureSession(" {\"a\":1} ")); });
    QTest::newRow("screen guard") << "enableScreenGuard" << QVariantMap{}
        << Call([=](DeviceChannel &c) { return drop(c.enableScreenGuard()); });
    // learningFolder() asks the host for the data path and derives its folder from the answer;
    // only the request is checked here, so no answer is scripted.
    QTest::newRow("data path") << "getApplicationDataPath" << QVariantMap{}
        << Call([=](DeviceChannel &c) { return drop(c.learningFolder()); });
    QTest::newRow("delete session") << "deleteSecureSession" << QVariantMap{}
        << Call([=](DeviceChannel &c) { return drop(c.deleteSecureSession()); });
}

void DeviceChannelTest::argumentsOnTheWire()
{
    using Call = std::function<QCoro::Task<>(DeviceChannel &)>;
    QFETCH(QString, method);
    QFETCH(QVariantMap, arguments);
    QFETCH(Call, call);

    FakeDeviceHost host;
    DeviceChannel channel(&host);
    awaitTask(call(channel));

    // The count comes first because a failing QCOMPARE returns, which keeps first() from being
    // called on an empty list.
    QCOMPARE(host.calls().size(), 1);
    QCOMPARE(host.calls().first().method, method);
    QCOMPARE(host.calls().first().arguments, arguments);
}

void DeviceChannelTest::emptyUrlIsNotSent_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << " \t\n ";
}

void DeviceChannelTest::emptyUrlIsNotSent()
{
    QFETCH(QString, url);
    FakeDeviceHost host;
    // The host would answer true, so a false result can only come from the channel itself, which
    // must turn down the address before any call is made.
    host.answer("openUrl", true);
    DeviceChannel channel(&host);

    QCOMPARE(awaitTask(channel.openUrl(url)), false);
    QVERIFY(host.calls().isEmpty());
}

// setFullscreen gives its caller an optional error. A missing handler or a platform failure is
// swallowed, and only Kind::Other is passed on.
void DeviceChannelTest::fullscreenPassesOnlyOtherErrors_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("reachesCaller");
    QTest::newRow("done") << value(true) << false;
    // The answer's value is not looked at: text in place of a bool is no failure here, unlike in
    // openUrl.
    QTest::newRow("odd result") << value("no") << false;
    QTest::newRow("missing handler") << error(Kind::MissingHandler) << false;
    QTest::newRow("platform failure") << error(Kind::PlatformFailure) << false;
    QTest::newRow("other error") << error(Kind::Other) << true;
}

void DeviceChannelTest::fullscreenPassesOnlyOtherErrors()
{
    QFETCH(Answer, answer);
    QFETCH(bool, reachesCaller);
    FakeDeviceHost host;
    answer.applyTo(host, "setFullscreen");
    DeviceChannel channel(&host);

    const std::optional<DeviceError> failure = awaitTask(channel.setFullscreen(false));
    QCOMPARE(failure.has_value(), reachesCaller);
    // In the rows that expect no error this block is skipped; in the last row both kind and
    // message must arrive unchanged.
    if (failure) {
        QCOMPARE(failure->kind, Kind::Other);
        QCOMPARE(failure->message, QStringLiteral("scripted"));
    }
}

// For each error kind, both calls must complete without passing the error on. The count of two
// shows that the failed first call does not keep the second from being sent.
void DeviceChannelTest::ignoredResultsNeverFail()
{
    for (const Kind kind : {Kind::MissingHandler, Kind::PlatformFailure, Kind::Other}) {
        FakeDeviceHost host;
        host.fail("enableScreenGuard", kind);
        host.fail("setKeepScreenOn", kind);
        DeviceChannel channel(&host);
        awaitTask(channel.enableScreenGuard());
        awaitTask(channel.setKeepScreenOn(true));
        QCOMPARE(host.calls().size(), 2);
    }
}

void DeviceChannelTest::withoutHostEveryCallFailsQuietly()
{
    // A null host is allowed. Each method then gives its usual failure result: false, empty text
    // or the storage error, and for fullscreen no error at all.
    DeviceChannel channel(nullptr);
    awaitTask(channel.enableScreenGuard());
    awaitTask(channel.setKeepScreenOn(true));
    QVERIFY(!awaitTask(channel.setFullscreen(true)).has_value());
    QCOMPARE(awaitTask(channel.openUrl("https://a.test")), false);
    QCOMPARE(awaitTask(channel.learningFolder()).error, QStringLiteral("应用存储不可用"));
    QCOMPARE(awaitTask(channel.installDeviceId()), QString());
    QCOMPARE(awaitTask(channel.readSecureSession()), QString());
    QCOMPARE(awaitTask(channel.writeSecureSession("{}")), false);
    QCOMPARE(awaitTask(channel.deleteSecureSession()), false);

    // A host that goes away later counts as no host.
    auto *host = new FakeDeviceHost;
    // The channel takes the host while it is alive, and the host is deleted before the first call.
    // The channel has to notice this, or it would call through a dangling pointer.
    DeviceChannel late(host);
    delete host;
    QCOMPARE(awaitTask(late.writeSecureSession("{}")), false);
}

void DeviceChannelTest::learningFolderUnavailable_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("null") << value({});
    QTest::newRow("empty") << value("");
    QTest::newRow("blank") << value("   ");
    QTest::newRow("not text") << value(7);
    // A relative path would depend on the working directory, so it is refused like a missing one.
    QTest::newRow("relative") << value("data/app");
    QTest::newRow("missing handler") << error(Kind::MissingHandler);
    QTest::newRow("platform failure") << error(Kind::PlatformFailure);
}

void DeviceChannelTest::learningFolderUnavailable()
{
    QFETCH(Answer, answer);
    FakeDeviceHost host;
    answer.applyTo(host, "getApplicationDataPath");
    DeviceChannel channel(&host);

    const LearningFolder folder = awaitTask(channel.learningFolder());
    QVERIFY(!folder.isAvailable());
    QCOMPARE(folder.error, QStringLiteral("应用存储不可用"));
    // The path stays empty on failure, so no caller can pick up a half-built folder name.
    QCOMPARE(folder.path, QString());
}

void DeviceChannelTest::learningFolderIsCreatedWithParents()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    FakeDeviceHost host;
    // The answer is padded with white space, which must be trimmed, and neither a nor b exists
    // yet, so the channel has to create a, a/b and a/b/learning in one go.
    host.answer("getApplicationDataPath", QStringLiteral(" %1/a/b \n").arg(root.path()));
    DeviceChannel channel(&host);

    const LearningFolder folder = awaitTask(channel.learningFolder());
    QVERIFY2(folder.isAvailable(), qPrintable(folder.error));
    QCOMPARE(folder.path, root.filePath("a/b/learning"));
    QVERIFY(QFileInfo(folder.path).isDir());

    // Asking again with the folder present gives the same folder.
    QCOMPARE(awaitTask(channel.learningFolder()).path, folder.path);
}

void DeviceChannelTest::learningFolderCreationFailure_data()
{
    QTest::addColumn<QString>("blockingFile"); // a plain file where a folder must be
    QTest::addColumn<QString>("dataPath");
    // The data path "app" leads to app/learning, a name already taken by a file. In the next row
    // app itself is the file, so nothing can be created below it.
    QTest::newRow("learning is a file") << "app/learning" << "app";
    QTest::newRow("parent is a file") << "app" << "app/data";
}

void DeviceChannelTest::learningFolderCreationFailure()
{
    QFETCH(QString, blockingFile);
    QFETCH(QString, dataPath);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Makes the folder that will hold the blocking file: app in the first row, and in the second
    // the root itself, where mkpath succeeds because it already exists.
    QVERIFY(QDir(root.path()).mkpath(QFileInfo(root.filePath(blockingFile)).path()));
    QFile file(root.filePath(blockingFile));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    FakeDeviceHost host;
    host.answer("getApplicationDataPath", root.filePath(dataPath));
    DeviceChannel channel(&host);

    const LearningFolder folder = awaitTask(channel.learningFolder());
    QVERIFY(!folder.isAvailable());
    QVERIFY(folder.path.isEmpty());
    // Unlike the fixed text for an unusable data path, this error must mention the folder that
    // could not be made; both rows lead to a path ending in learning.
    QVERIFY2(folder.error.contains("learning"), qPrintable(folder.error));
}

void DeviceChannelTest::nativeCallsReachTheHandler()
{
    FakeDeviceHost host;
    DeviceChannel channel(&host);
    // This call is lost and not queued for a later handler, which is why three calls are counted
    // below and not four.
    host.emitNativeCall("onSecurityRisk", QVariantMap{{"type", "screen_record"}}); // no handler yet

    QList<std::pair<QString, QVariant>> received;
    channel.setNativeHandler([&](const QString &method, const QVariant &arguments) {
        received.append({method, arguments});
    });
    host.emitNativeCall("onSecurityRisk", QVariantMap{{"type", "screen_record"}});
    // Arguments are passed through as they come, be it a map, text or a number, and unknown method
    // names are passed on too.
    host.emitNativeCall("onSecurityRisk", QStringLiteral("screenshot"));
    host.emitNativeCall("somethingElse", 3);

    QCOMPARE(received.size(), 3);
    QCOMPARE(received[0].first, QStringLiteral("onSecurityRisk"));
    QCOMPARE(received[0].second.toMap().value("type"), QVariant("screen_record"));
    QCOMPARE(received[1].second, QVariant("screenshot"));
    QCOMPARE(received[2].first, QStringLiteral("somethingElse"));
}

void DeviceChannelTest::channelGoneWhileCallPending()
{
    FakeDeviceHost host;
    host.hold("writeSecureSession");
    auto *channel = new DeviceChannel(&host);
    // The call must reach the host before anything awaits the task, as the count on the next line
    // shows; hold keeps its answer back.
    QCoro::Task<bool> pending = channel->writeSecureSession("{}");
    QCOMPARE(host.calls().size(), 1);

    // The channel goes while its coroutine is suspended. The host then answers true, yet the task
    // must still finish, without using the deleted channel, and report false.
    delete channel;
    host.answer("writeSecureSession", true);
    host.release("writeSecureSession");
    QCOMPARE(awaitTask(std::move(pending)), false);
}

// A QCoreApplication is enough: the tests need an event loop but no windows.
QTEST_GUILESS_MAIN(DeviceChannelTest)
#include "tst_device_channel.moc"
