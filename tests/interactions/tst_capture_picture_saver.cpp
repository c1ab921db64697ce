/*
 * Checks that a captured picture lands as a file in a subfolder of the user's pictures folder, and
 * what is reported when it cannot. The pictures folder is a temporary directory whose path the
 * fake host gives as its answer, so a case changes the situation by changing that answer or the
 * disk before it calls save(). The clock stands still, which makes the file name predictable and
 * lets two saves collide.
 */
#include "core/clock.h"
#include "host/device_channel.h"
#include "interactions/capture_picture_saver.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_device_host.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// A clock whose microseconds the test sets, so that two saves can fall on the same one.
class MicrosecondClock final : public FakeClock
{
public:
    qint64 us = 1'765'800'000'000'123;
    qint64 nowUs() const override { return us; }
};

class CapturePictureSaverTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void savesIntoTheVeltranoFolder();
    void sameMicrosecondNeverOverwrites();
    void failures_data();
    void failures();

private:
    // init() does not create this folder, so a successful save proves that the saver does.
    QString folder() const { return m_pictures->filePath(QStringLiteral("VELTRANO")); }
    SavedPicture save(const QByteArray &png) { return awaitTask(m_saver->save(png)); }

    std::unique_ptr<QTemporaryDir> m_pictures;
    std::unique_ptr<FakeDeviceHost> m_host;
    std::unique_ptr<DeviceChannel> m_device;
    MicrosecondClock m_clock;
    // Declared last and so destroyed first, since it is built on the device channel and the clock
    // above.
    std::unique_ptr<CapturePictureSaver> m_saver;
};

// Runs before each test and each data row, so every one starts with an empty folder and a host
// that knows its path.
void CapturePictureSaverTest::init()
{
    m_pictures = std::make_unique<QTemporaryDir>();
    m_host = std::make_unique<FakeDeviceHost>();
    m_host->answer(QStringLiteral("getPicturesPath"), m_pictures->path());
    m_device = std::make_unique<DeviceChannel>(m_host.get());
    m_saver = std::make_unique<CapturePictureSaver>(*m_device, m_clock);
}

void CapturePictureSaverTest::savesIntoTheVeltranoFolder()
{
    const SavedPicture saved = save("png bytes");

    QVERIFY2(saved.ok(), qPrintable(saved.failure));
    // The digits are the clock's microseconds, unchanged.
    QCOMPARE(saved.path, QDir(folder()).filePath(QStringLiteral("课程截图-1765800000000123.png")));
    QFile file(saved.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("png bytes"));
}

void CapturePictureSaverTest::sameMicrosecondNeverOverwrites()
{
    const SavedPicture first = save("first");
    const SavedPicture second = save("second");

    QVERIFY(first.ok() && second.ok());
    // Both saves see the same microsecond, so the time alone cannot tell the names apart.
    QVERIFY(first.path != second.path);
    QFile firstFile(first.path);
    QVERIFY(firstFile.open(QIODevice::ReadOnly));
    QCOMPARE(firstFile.readAll(), QByteArray("first"));
    // Two files in all: neither save replaced the other.
    QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 2);
}

void CapturePictureSaverTest::failures_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("failure");
    QTest::newRow("host names no folder") << "none" << "找不到当前用户图片目录";
    // A relative path would depend on the working directory of the process, so it counts as no
    // folder.
    QTest::newRow("relative folder") << "relative" << "找不到当前用户图片目录";
    QTest::newRow("VELTRANO is a file") << "blocked" << "图片保存失败";
}

void CapturePictureSaverTest::failures()
{
    QFETCH(QString, situation);
    QFETCH(QString, failure);
    // Replaces the path that init() set with an invalid value.
    if (situation == QLatin1String("none"))
        m_host->answer(QStringLiteral("getPicturesPath"), QVariant());
    if (situation == QLatin1String("relative"))
        m_host->answer(QStringLiteral("getPicturesPath"), QStringLiteral("Pictures"));
    if (situation == QLatin1String("blocked")) {
        // A plain file takes the folder's name, so the folder cannot be made although the host's
        // answer is good. That is why this row expects a different message.
        QFile blocker(folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    const SavedPicture saved = save("png");

    QCOMPARE(saved.failure, failure);
    QVERIFY(saved.path.isEmpty());
}

QTEST_GUILESS_MAIN(CapturePictureSaverTest)
#include "tst_capture_picture_saver.moc"
