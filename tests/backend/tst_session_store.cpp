#include "backend/sign_in_fixture.h"
#include "support/async_test.h"

#include <QtTest>

// The session between runs over a secure storage that keeps what it is given: the stored
// object, the sign-out marker and the older credentials file.
class SessionStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void storeReadAndMarker()
    {
        SignInFixture f;
        QVERIFY(!awaitTask(f.store.readStoredSession()));

        QVERIFY(awaitTask(f.store.storeSession({{"account", "13800001234"}, {"token", "t"}})));
        QCOMPARE(awaitTask(f.store.readStoredSession()).value(),
                 Json({{"account", "13800001234"}, {"token", "t"}}));

        // The marker disables the storage even when deleting it failed.
        f.host.deletable = false;
        QVERIFY(!awaitTask(f.store.clearStoredSession()));
        QVERIFY(f.markerExists());
        QVERIFY(f.host.secret.has_value());
        QVERIFY(!awaitTask(f.store.readStoredSession()));

        // A later successful store removes the marker again.
        QVERIFY(awaitTask(f.store.storePhoneOnly("13800001234")));
        QVERIFY(!f.markerExists());
        QCOMPARE(f.storedJson(), Json({{"account", "13800001234"}}));
        QVERIFY(awaitTask(f.store.readStoredSession()).has_value());
    }

    void storeFailures()
    {
        SignInFixture f;
        f.storeSecret({{"account", "13800001234"}, {"token", "old"}});
        f.host.writable = false;
        // A store that fails clears whatever was there before.
        QVERIFY(!awaitTask(f.store.storeSession({{"account", "13900000000"}, {"token", "new"}})));
        QVERIFY(!f.host.secret);
        QVERIFY(f.markerExists());

        // Neither step of a clear working is a failure with its own text.
        f.host.dataPath.clear();
        f.host.deletable = false;
        QCOMPARE(awaitTask(f.store.clearStoredSession()), std::optional<QString>("无法清除本机登录状态"));

        // Text in the storage that is not a JSON object is no session.
        f.host.dataPath = f.dir.filePath("appdata2");
        f.host.secret = "[1,2]";
        QVERIFY(!awaitTask(f.store.readStoredSession()));
    }

    void legacyFile_data()
    {
        QTest::addColumn<QByteArray>("base64");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("token");

        QTest::newRow("two lines") << QByteArray("13800001234\nlegacy-token").toBase64()
                                   << "13800001234" << "legacy-token";
        QTest::newRow("one line") << QByteArray("13800001234").toBase64() << "13800001234" << "";
        QTest::newRow("not base64") << QByteArray("@@not base64@@") << "" << "";
        QTest::newRow("malformed UTF-8") << QByteArray("\xff\xfe\n").toBase64() << "" << "";
        QTest::newRow("blank") << QByteArray("  \n") << "" << "";
    }
    void legacyFile()
    {
        QFETCH(QByteArray, base64);
        QFETCH(QString, account);
        QFETCH(QString, token);
        SignInFixture f;
        QDir().mkpath(QFileInfo(f.legacyPath()).absolutePath());
        QFile file(f.legacyPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(base64);
        file.close();

        const SessionStore::LegacyAccount legacy = awaitTask(f.store.readLegacyAccount());
        QCOMPARE(legacy.account, account);
        QCOMPARE(legacy.token, token);
        awaitTask(f.store.deleteLegacyCredentials());
        QVERIFY(!QFile::exists(f.legacyPath()));
    }

};

QTEST_GUILESS_MAIN(SessionStoreTest)
#include "tst_session_store.moc"
