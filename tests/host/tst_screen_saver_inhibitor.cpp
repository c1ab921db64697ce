/*
 * Checks ScreenSaverInhibitor against a FakeScreenSaver on a private dbus-daemon, so the desktop's
 * own bus is left alone. initTestCase starts the daemon, reads its address and registers the fake,
 * which the tests then reach over a second connection named "client". The fake hands out cookies
 * and logs its calls, and the tests compare its active cookies with what the inhibitor reports. It
 * is shared by the tests, so each has to leave it registered and without active cookies.
 */
#include "host/linux/screen_saver_inhibitor.h"
#include "support/async_test.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QProcess>
#include <QStandardPaths>

// The freedesktop screen saver service as a test double on a private bus.
class FakeScreenSaver : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
    // Cookies handed out and not yet released; one left over after switching off is a leak.
    QSet<uint> active;

public slots:
    uint Inhibit(const QString &, const QString &)
    {
        calls.append("Inhibit");
        // Counts up from 1, so each Inhibit gets its own cookie and releasing a wrong one shows
        // up.
        active.insert(++m_lastCookie);
        return m_lastCookie;
    }
    void UnInhibit(uint cookie)
    {
        calls.append("UnInhibit");
        // A cookie that is unknown or already released gets a D-Bus error in place of the normal
        // reply. QDBusContext supplies the call being answered.
        if (!active.remove(cookie))
            sendErrorReply(QDBusError::InvalidArgs, "unknown cookie");
    }

private:
    uint m_lastCookie = 0;
};

class ScreenSaverInhibitorTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void inhibitsOnceAndReleasesItsCookie();
    void latestWishWinsWhenCallsOverlap();
    void missingServiceOrBusIsAPlatformFailure();

private:
    // QtDBus keeps connections by name, so a name that is already open gives the same connection
    // again.
    QDBusConnection connect(const QString &name) { return QDBusConnection::connectToBus(m_address, name); }
    ScreenSaverInhibitor::BusConnector connector(const QString &name)
    {
        // Connects only when the inhibitor calls it, and captures this, so it must not outlive the
        // test object.
        return [this, name] { return connect(name); };
    }

    QProcess m_busDaemon;
    QString m_address;
    FakeScreenSaver m_service;
};

void ScreenSaverInhibitorTest::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    // Set-up installs it: a missing daemon is a broken machine, not a reason to pass.
    QVERIFY2(!daemon.isEmpty(), "dbus-daemon is not installed (scripts/setup installs it)");
    // The daemon prints its address to standard output, where it is read below; --nofork keeps it
    // as our child process, so that kill() reaches it.
    m_busDaemon.start(daemon, {"--session", "--nofork", "--print-address=1"});
    QVERIFY(m_busDaemon.waitForStarted());
    QTRY_VERIFY(m_busDaemon.canReadLine());
    m_address = QString::fromUtf8(m_busDaemon.readLine()).trimmed();

    QDBusConnection serviceSide = connect("service");
    QVERIFY(serviceSide.isConnected());
    // The object is registered before the service name, so nobody can find the name while there is
    // no object to answer.
    QVERIFY(serviceSide.registerObject("/org/freedesktop/ScreenSaver", &m_service,
                                       QDBusConnection::ExportAllSlots));
    QVERIFY(serviceSide.registerService("org.freedesktop.ScreenSaver"));
}

void ScreenSaverInhibitorTest::cleanupTestCase()
{
    // Named connections outlive the QDBusConnection objects, so they are closed by name, before
    // the daemon goes away.
    QDBusConnection::disconnectFromBus("service");
    QDBusConnection::disconnectFromBus("client");
    m_busDaemon.kill();
    m_busDaemon.waitForFinished();
}

void ScreenSaverInhibitorTest::inhibitsOnceAndReleasesItsCookie()
{
    m_service.calls.clear();
    int connects = 0;
    ScreenSaverInhibitor inhibitor([&] {
        ++connects;
        return connect("client");
    });
    QCOMPARE(connects, 0); // made before the first frame: no bus yet

    QCOMPARE(awaitTask(inhibitor.setInhibited(true)).value, QVariant(true));
    // Already inhibited: it must answer true without a second connection, cookie or Inhibit call,
    // as the checks below confirm.
    QCOMPARE(awaitTask(inhibitor.setInhibited(true)).value, QVariant(true));
    QCOMPARE(connects, 1);
    QCOMPARE(m_service.active.size(), 1);
    QVERIFY(inhibitor.isInhibited());

    const DeviceReply released = awaitTask(inhibitor.setInhibited(false));
    QVERIFY2(!released.error, qPrintable(released.error ? released.error->message : ""));
    QVERIFY(m_service.active.isEmpty());
    QCOMPARE(m_service.calls, (QStringList{"Inhibit", "UnInhibit"}));
}

void ScreenSaverInhibitorTest::latestWishWinsWhenCallsOverlap()
{
    m_service.calls.clear();
    ScreenSaverInhibitor inhibitor(connector("client"));

    // Switched off while the Inhibit call is still on the bus: its cookie must not leak.
    QCoro::Task<DeviceReply> on = inhibitor.setInhibited(true);
    // Started before the first call's reply has been handled, so no cookie is known yet; it still
    // has to be released once it arrives.
    QCoro::Task<DeviceReply> off = inhibitor.setInhibited(false);
    awaitTask(std::move(off));
    QVERIFY(!awaitTask(std::move(on)).error);
    QVERIFY(!inhibitor.isInhibited());
    QVERIFY(m_service.active.isEmpty());

    // Off, then on again before the release lands: ends inhibited.
    awaitTask(inhibitor.setInhibited(true));
    QCoro::Task<DeviceReply> release = inhibitor.setInhibited(false);
    QCoro::Task<DeviceReply> again = inhibitor.setInhibited(true);
    awaitTask(std::move(again));
    awaitTask(std::move(release));
    QVERIFY(inhibitor.isInhibited());
    // Exactly one cookie: a second would stay active after the inhibitor is switched off.
    QCOMPARE(m_service.active.size(), 1);
    awaitTask(inhibitor.setInhibited(false));
}

void ScreenSaverInhibitorTest::missingServiceOrBusIsAPlatformFailure()
{
    // Looks up the connection opened in initTestCase by its name; it does not open a new one.
    QDBusConnection serviceSide(QStringLiteral("service"));
    QVERIFY(serviceSide.unregisterService("org.freedesktop.ScreenSaver"));
    ScreenSaverInhibitor noService(connector("client"));
    const DeviceReply withoutService = awaitTask(noService.setInhibited(true));
    // Registered again before the checks, because a failing check returns at once and would leave
    // later tests without the service.
    QVERIFY(serviceSide.registerService("org.freedesktop.ScreenSaver"));
    QVERIFY(withoutService.error);
    QCOMPARE(withoutService.error->kind, DeviceError::Kind::PlatformFailure);
    QVERIFY(!noService.isInhibited());

    // No connection has this name, so the object is not connected, and the inhibitor must report
    // that as an error.
    ScreenSaverInhibitor noBus([] { return QDBusConnection(QStringLiteral("never-connected")); });
    const DeviceReply withoutBus = awaitTask(noBus.setInhibited(true));
    QVERIFY(withoutBus.error);
    QCOMPARE(withoutBus.error->kind, DeviceError::Kind::PlatformFailure);
}

QTEST_GUILESS_MAIN(ScreenSaverInhibitorTest)
#include "tst_screen_saver_inhibitor.moc"
