#include "app/single_instance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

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
        QFile::setPermissions(home.path() + QStringLiteral("/run"), ownerOnly);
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

    // Where the lock goes: the runtime folder when the platform gives one, else a folder of
    // the user's cache that only the user may enter, never a shared one.
    void privateFolder_data()
    {
        QTest::addColumn<bool>("runtime");
        QTest::addColumn<QString>("existing"); // what stands where the cache's folder goes
        QTest::addColumn<QString>("chosen");   // "runtime", "cache" or ""
        QTest::newRow("runtime folder") << true << QString() << QStringLiteral("runtime");
        QTest::newRow("made in the cache") << false << QString() << QStringLiteral("cache");
        QTest::newRow("an open folder is closed") << false << QStringLiteral("folder 0777") << QStringLiteral("cache");
        QTest::newRow("a link is refused") << false << QStringLiteral("link") << QString();
        QTest::newRow("a file is refused") << false << QStringLiteral("file") << QString();
    }

    void privateFolder()
    {
        QFETCH(bool, runtime);
        QFETCH(QString, existing);
        QFETCH(QString, chosen);

        QTemporaryDir home;
        const QString cache = home.filePath(QStringLiteral("cache"));
        const QString instance = cache + QStringLiteral("/veltrano-student-instance");
        QVERIFY(QDir().mkpath(cache));
        if (existing.startsWith(QLatin1String("folder"))) {
            QVERIFY(QDir().mkdir(instance));
            QVERIFY(QFile::setPermissions(instance, QFile::Permissions(0x7777)));
        } else if (existing == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(home.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(home.filePath(QStringLiteral("elsewhere")), instance));
        } else if (existing == QLatin1String("file")) {
            QFile file(instance);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        const QString folder = SingleInstance::privateFolder(runtime ? home.filePath(QStringLiteral("run")) : QString(), cache);
        if (chosen == QLatin1String("runtime")) {
            QCOMPARE(folder, home.filePath(QStringLiteral("run")));
        } else if (chosen == QLatin1String("cache")) {
            QCOMPARE(folder, instance);
            QCOMPARE(QFileInfo(folder).permissions() & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                     ownerOnly);
        } else {
            QCOMPARE(folder, QString());
        }
        SingleInstance instanceIn(folder, QStringLiteral("client"));
        QVERIFY(instanceIn.claim()); // without a folder the client runs unguarded rather than not at all
    }

    // Without a usable runtime folder the client keeps its lock in its cache, not in the
    // shared temporary folder, and one client per user still holds.
    void clientWithoutRuntimeFolderLocksInItsCache()
    {
        QTemporaryDir home;
        const QString temporary = home.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temporary));
        // The platform's runtime folder and its fallback in the temporary folder are both
        // unusable (files where folders should be).
        const QString runtime = temporary + QStringLiteral("/runtime-") + QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
        QFile blocker(runtime);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QProcessEnvironment environment = clientEnvironment(home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("TMPDIR"), temporary);

        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(VELTRANO_STUDENT));
        QVERIFY(first.waitForStarted());
        const QString instance = home.filePath(QStringLiteral("cache/veltrano-student-instance"));
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(instance).entryList({QStringLiteral("*.socket")}, QDir::System | QDir::Files).isEmpty(),
                                 20000);
        QCOMPARE(QFileInfo(instance).permissions() & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 ownerOnly);
        QCOMPARE(QDir(temporary).entryList({QStringLiteral("veltrano-student-*")}, QDir::AllEntries | QDir::System),
                 QStringList());

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(VELTRANO_STUDENT));
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
