/*
 * Checks two helpers with tables: compareToCurrentVersion(), which orders the built-in version
 * against another, and downloadLinkOf(), which picks a link out of a JSON configuration. Each
 * _data function fills the rows that the function of the same name then runs.
 */
#include "backend/app_config.h"

#include <QtTest>

class AppConfigTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows assume the current version is 1.1.15 and must move with it. 1 means the current
    // version is newer, -1 that the other one is. Parts compare as numbers: 1.1.9 is older because
    // 15 > 9, which a text comparison would get wrong.
    void comparesWithCurrentVersion_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<int>("expected");
        QTest::newRow("same") << "1.1.15" << 0;
        QTest::newRow("extra zero part") << "1.1.15.0" << 0;
        QTest::newRow("older minor part") << "1.1.9" << 1;
        QTest::newRow("newer minor") << "1.2" << -1;
        QTest::newRow("one step higher") << "1.1.16" << -1;
        QTest::newRow("spaces around parts") << " 1 . 1 . 15 " << 0;
        QTest::newRow("non-integer parts count as zero") << "x.y" << 1;
        // Reads as 1.0.20: the second part decides, 1 against 0, before 20 is looked at.
        QTest::newRow("non-integer part in the middle") << "1.beta.20" << 1;
        QTest::newRow("longer and newer") << "1.1.15.1" << -1;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("major ahead") << "2" << -1;
    }
    void comparesWithCurrentVersion()
    {
        QFETCH(QString, other);
        QFETCH(int, expected);
        QCOMPARE(compareToCurrentVersion(other), expected);
    }

    void findsDownloadLink_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("link");
        QTest::newRow("windows entry") << R"({"downloadUrls":{"windows":" https://a/w "},"downloadUrl":"https://a/x"})"
                                       << "https://a/w";
        // Blank after trimming counts as missing, and the fallback link is trimmed too.
        QTest::newRow("blank windows entry falls back")
            << R"({"downloadUrls":{"windows":"   "},"downloadUrl":" https://a/x "})" << "https://a/x";
        QTest::newRow("no windows entry") << R"({"downloadUrls":{"mac":"https://a/m"},"downloadUrl":"https://a/x"})"
                                          << "https://a/x";
        QTest::newRow("downloadUrls not an object") << R"({"downloadUrls":"https://a/w","downloadUrl":"https://a/x"})"
                                                    << "https://a/x";
        QTest::newRow("nothing") << R"({})" << "";
    }
    void findsDownloadLink()
    {
        QFETCH(QString, config);
        QFETCH(QString, link);
        QCOMPARE(downloadLinkOf(Json::parse(config.toStdString())), link);
    }
};

QTEST_GUILESS_MAIN(AppConfigTest)
#include "tst_app_config.moc"
