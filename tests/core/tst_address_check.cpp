/*
 * Checks isAllowedAddress against a table of addresses, trying each one with both scheme sets.
 * addresses_data() fills the rows and Qt Test runs addresses() once per row, so a new case needs
 * only a new row. Every row that the https-only set accepts is also accepted by the wider set.
 */
#include "core/address_check.h"

#include <QtTest>

class AddressCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("media");    // HttpOrHttps
        QTest::addColumn<bool>("signedKey"); // HttpsOnly

        QTest::newRow("https") << "https://media.example/v/1.mp4?sign=a" << true << true;
        QTest::newRow("https upper-case scheme") << "HTTPS://media.example/index.m3u8" << true << true;
        QTest::newRow("https with port and IP") << "https://127.0.0.1:8443/v/1.mp4" << true << true;
        QTest::newRow("http") << "http://media.example/v/1.mp4" << true << false;
        // The third slash already starts the path, so the host is empty and the address is refused
        // although its scheme is in both sets.
        QTest::newRow("https without host") << "https:///v/1.mp4" << false << false;
        QTest::newRow("file") << "file:///etc/passwd" << false << false;
        // Without a scheme QUrl reads this as a relative address, which matches neither set.
        QTest::newRow("bare path") << "/home/student/.ssh/id_rsa" << false << false;
        QTest::newRow("relative path") << "v/1.mp4" << false << false;
        QTest::newRow("edl") << "edl://%20%file:///etc/passwd" << false << false;
        QTest::newRow("av") << "av://v4l2:/dev/video0" << false << false;
        QTest::newRow("fd") << "fd://0" << false << false;
        QTest::newRow("ftp") << "ftp://media.example/v/1.mp4" << false << false;
        QTest::newRow("data") << "data:text/plain,hello" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, media);
        QFETCH(bool, signedKey);
        QCOMPARE(isAllowedAddress(QUrl(address), AllowedSchemes::HttpOrHttps), media);
        QCOMPARE(isAllowedAddress(QUrl(address), AllowedSchemes::HttpsOnly), signedKey);
    }
};

QTEST_GUILESS_MAIN(AddressCheckTest)
#include "tst_address_check.moc"
