/*
 * Checks how the device identifier of an installation is found, kept and made, from the host's
 * answer through the current file and older locations to a newly made one. The folder rules are
 * tested as plain string work on a hand-built FolderEnvironment. The other lookups go through a
 * Files fixture, which points the environment into a temporary directory and runs installDeviceId
 * against a fake host until its task ends. What is on disk carries over from one call to the next,
 * so a test writes its files before it asks for the identifier.
 */
#include "backend/install_device_id.h"
#include "host/device_channel.h"
#include "support/async_test.h"
#include "support/fake_device_host.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A QString column cannot hold "no value", so this text marks an absent variable and keeps it
// distinct from a blank one.
const QString unset = QStringLiteral("<unset>");

// "<unset>" becomes nullopt, while "   " is passed on as three blanks, so ignoring blank values is
// left to the code under test.
std::optional<QString> variable(const QString &value)
{
    return value == unset ? std::nullopt : std::optional<QString>(value);
}

QString readFile(const QString &path)
{
    // A file that cannot be opened reads as a null QString, which compares equal to an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString &path, const QByteArray &content)
{
    // QFile does not create folders, so the parent path has to exist before the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // On failure QVERIFY returns from this helper alone; the calling test carries on with the
    // failure recorded.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class InstallDeviceIdTest : public QObject
{
    Q_OBJECT

    // A Linux-style environment inside a temporary folder, with no host identifier.
    struct Files
    {
        // Sets paths without creating the subfolders, so a test starts with no identifier file in
        // any location.
        Files()
        {
            environment.localAppData = dir.filePath("local");
            environment.userProfile = dir.filePath("profile");
            environment.home = dir.filePath("home");
            environment.tempFolder = dir.filePath("tmp");
            environment.separator = QLatin1Char('/');
            // nativeAnswerIsUsedTrimmed puts an answer back for itself.
            host.removeHandler("getInstallDeviceId");
        }
        // Worked out on each call, so it follows a test that changes the environment after
        // construction.
        QString current() const { return deviceIdFilePath(environment); }
        // Runs the whole lookup again each time; two calls in a row show whether the first one
        // stored its result.
        QString id() { return awaitTask(installDeviceId(device, environment)); }

        QTemporaryDir dir;
        FolderEnvironment environment;
        FakeDeviceHost host;
        // Keeps a pointer to host, so host must stay declared before it: members are built in this
        // order and destroyed in reverse.
        DeviceChannel device{&host};
    };

private slots:
    void windowsFolderRules_data()
    {
        QTest::addColumn<QString>("localAppData");
        QTest::addColumn<QString>("userProfile");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("folder");

        QTest::newRow("LOCALAPPDATA") << " C:\\Users\\li\\AppData\\Local " << "C:\\Users\\li" << "D:\\h"
                                      << "C:\\Users\\li\\AppData\\Local\\Veltrano";
        // A value of blanks counts as unset. USERPROFILE then stands in, with AppData\Local added
        // to it.
        QTest::newRow("blank LOCALAPPDATA, USERPROFILE") << "   " << "C:\\Users\\li" << unset
                                                         << "C:\\Users\\li\\AppData\\Local\\Veltrano";
        // The folder name depends on its parent: Veltrano under local app data, .veltrano_app
        // under HOME, veltrano_app under the temporary folder.
        QTest::newRow("HOME") << unset << "" << "D:\\home\\li" << "D:\\home\\li\\.veltrano_app";
        QTest::newRow("blank HOME: temporary folder") << unset << unset << "  "
                                                      << "C:\\Temp\\veltrano_app";
        QTest::newRow("nothing set") << unset << unset << unset << "C:\\Temp\\veltrano_app";
    }
    void windowsFolderRules()
    {
        QFETCH(QString, localAppData);
        QFETCH(QString, userProfile);
        QFETCH(QString, home);
        QFETCH(QString, folder);

        FolderEnvironment environment{variable(localAppData), variable(userProfile), variable(home),
                                      "C:\\Temp", QLatin1Char('\\')};
        // The separator is part of the environment, so Windows paths can be checked on any
        // platform.
        QCOMPARE(deviceIdFolder(environment), folder);
        QCOMPARE(deviceIdFilePath(environment), folder + "\\device_id");
    }

    void olderLocationsSkipTheCurrentFile_data()
    {
        QTest::addColumn<QString>("localAppData");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QStringList>("older");

        // LOCALAPPDATA makes C:\L\Veltrano current, which leaves both other locations as older
        // ones, HOME before the temporary folder.
        QTest::newRow("both") << "C:\\L" << "D:\\h"
                              << QStringList{"D:\\h\\.veltrano_app\\device_id",
                                             "C:\\Temp\\veltrano_app\\device_id"};
        QTest::newRow("home is the current folder") << unset << "D:\\h"
                                                    << QStringList{"C:\\Temp\\veltrano_app\\device_id"};
        QTest::newRow("temporary folder is the current folder") << unset << " " << QStringList{};
    }
    void olderLocationsSkipTheCurrentFile()
    {
        QFETCH(QString, localAppData);
        QFETCH(QString, home);
        QFETCH(QStringList, older);
        FolderEnvironment environment{variable(localAppData), std::nullopt, variable(home),
                                      "C:\\Temp", QLatin1Char('\\')};
        QCOMPARE(olderDeviceIdFiles(environment), older);
    }

    void nativeAnswerIsUsedTrimmed()
    {
        Files files;
        files.host.answer("getInstallDeviceId", "  host-id-7 \n");
        QCOMPARE(files.id(), QString("host-id-7"));
        // The host's answer is not written to the file.
        QVERIFY(!QFile::exists(files.current()));
    }

    void currentFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected"); // "" = a new identifier replaces the file

        QTest::newRow("lower case with line break") << QByteArray("dv0123456789abcdef\n")
                                                    << "DV0123456789ABCDEF";
        // The format is "DV" and 16 hexadecimal digits, so this is one digit short. The next row
        // has the right length but ends in G.
        QTest::newRow("15 digits") << QByteArray("DV0123456789ABCDE") << "";
        QTest::newRow("not hexadecimal") << QByteArray("DV0123456789ABCDEG") << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void currentFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        Files files;
        writeFile(files.current(), content);

        const QString id = files.id();
        if (!expected.isEmpty()) {
            QCOMPARE(id, expected);
            return;
        }
        QVERIFY(isInstallDeviceId(id));
        QCOMPARE(readFile(files.current()), id);
        QCOMPARE(files.id(), id); // stored, so the next call gives the same
    }

    void olderLocationIsCopiedAndLeftInPlace()
    {
        Files files;
        // LOCALAPPDATA is set, so the home and temporary locations are both older ones. Both files
        // exist, and the one under home must win.
        const QString older = files.dir.filePath("home/.veltrano_app/device_id");
        writeFile(files.dir.filePath("tmp/veltrano_app/device_id"), "DVAAAAAAAAAAAAAAAA");
        writeFile(older, " dv00112233445566ff ");

        QCOMPARE(files.id(), QString("DV00112233445566FF"));
        QCOMPARE(readFile(files.current()), QString("DV00112233445566FF"));
        // Trimming and upper-casing apply to the copy; the older file keeps its exact text.
        QCOMPARE(readFile(older), QString(" dv00112233445566ff "));
    }

    void madeIdentifierIsStored()
    {
        Files files;
        const QString id = files.id();
        QVERIFY(isInstallDeviceId(id));
        QCOMPARE(readFile(files.current()), id);
    }

    void unusableFolderStillGivesAnIdentifier()
    {
        Files files;
        // A plain file takes the place of the local app data folder, so no subfolder can be
        // created beneath it.
        writeFile(files.dir.filePath("blocker"), "a file where the folder should be");
        files.environment.localAppData = files.dir.filePath("blocker");
        const QString first = files.id();
        const QString second = files.id();
        QVERIFY(isInstallDeviceId(first));
        QVERIFY(isInstallDeviceId(second));
        QVERIFY(first != second); // nothing could be stored
    }

    void madeIdentifiersHaveTheFormat()
    {
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = newInstallDeviceId();
            QCOMPARE(id.size(), 18);
            QVERIFY2(isInstallDeviceId(id), qPrintable(id));
            seen.insert(id);
        }
        // A set drops repeats, so a size of 200 means that no two identifiers were equal.
        QCOMPARE(seen.size(), 200);
    }
};

QTEST_GUILESS_MAIN(InstallDeviceIdTest)
#include "tst_install_device_id.moc"
