#include "app/single_instance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// A client process with its own home and runtime folder, so that it is alone unless the
// test starts a second one with the same environment.
QProcessEnvironment clientEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void laterStartRaisesTheRunningOne()
    {
        QTemporaryDir folder;
        SingleInstance running(folder.path(), QStringLiteral("client"));
        QVERIFY(running.claim());
        QSignalSpy raised(&running, &SingleInstance::raiseRequested);

        SingleInstance later(folder.path(), QStringLiteral("client"));
        QVERIFY(!later.claim());
        QVERIFY(later.askRunningToRaise(2s));
        QCOMPARE(raised.size(), 1);

        // Another user's instance (another name) is not affected.
        SingleInstance otherUser(folder.path(), QStringLiteral("other"));
        QVERIFY(otherUser.claim());
    }

    // A client that crashed may leave its socket file behind; the next start takes its place.
    void leftoverSocketDoesNotBlockTheNextStart()
    {
        QTemporaryDir folder;
        {
            SingleInstance crashed(folder.path(), QStringLiteral("client"));
            QVERIFY(crashed.claim());
        }
        QFile leftover(folder.filePath(QStringLiteral("client.socket")));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();

        SingleInstance next(folder.path(), QStringLiteral("client"));
        QVERIFY(next.claim());
        SingleInstance later(folder.path(), QStringLiteral("client"));
        QVERIFY(!later.claim());
        QVERIFY(later.askRunningToRaise(2s));
    }

    // Two client processes of one user: the second ends at once with success and the first
    // goes on, so no two clients ever share the progress queue file.
    void secondClientProcessEnds()
    {
        QTemporaryDir home;
        QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/run")));
        QFile::setPermissions(home.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess first;
        first.setProcessEnvironment(clientEnvironment(home));
        first.start(QStringLiteral(VELTRANO_STUDENT));
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(home.path() + QStringLiteral("/run"))
                                      .entryList({QStringLiteral("*.socket")}, QDir::System | QDir::Files)
                                      .isEmpty(),
                                 20000);

        QProcess second;
        second.setProcessEnvironment(clientEnvironment(home));
        second.start(QStringLiteral(VELTRANO_STUDENT));
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
