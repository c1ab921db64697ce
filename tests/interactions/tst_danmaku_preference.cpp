/*
 * Checks the stored danmaku switch: what the file's content means, what a toggle writes, and which
 * value wins when toggles and loads overlap. DanmakuPreference reads and writes a file below the
 * folder that the host names, and DanmakuVisibility is a page's view of it. Writes end later than
 * the toggle, so tests wait for the settled signal before they read the file. Holding the host's
 * folder answer keeps a load or write open while more calls arrive.
 */
#include "host/device_channel.h"
#include "interactions/danmaku_preference.h"
#include "interactions/danmaku_visibility.h"
#include "support/async_test.h"
#include "support/fake_device_host.h"

#include <QTemporaryDir>
#include <QtTest>

// The stored danmaku switch: what the file's content means, what a toggle writes, and the
// order of rapid toggles and of a load that finishes after a toggle.
class DanmakuPreferenceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void load_data();
    void load();
    void unavailableFolderMeansVisible();
    void toggleWritesTheWholeFile();
    void rapidTogglesEndWithTheLast();
    void toggleBeforeLoadKeepsTheToggle();

private:
    QString filePath() const { return m_dir->filePath(QStringLiteral("learning/danmaku-visible")); }
    // The marker keeps a missing file apart from an empty one, which would read as "".
    QByteArray stored() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    void store(const QByteArray &content)
    {
        // Opening a file for writing does not create its folder, so that has to exist first.
        QDir(m_dir->path()).mkpath(QStringLiteral("learning"));
        QFile file(filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeDeviceHost> m_host;
    std::unique_ptr<DeviceChannel> m_device;
};

void DanmakuPreferenceTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_host = std::make_unique<FakeDeviceHost>();
    m_host->answer(QStringLiteral("getApplicationDataPath"), m_dir->path());
    m_device = std::make_unique<DeviceChannel>(m_host.get());
}

void DanmakuPreferenceTest::load_data()
{
    QTest::addColumn<QByteArray>("content"); // "<none>" = no file
    QTest::addColumn<bool>("visible");
    QTest::newRow("no file") << QByteArray("<none>") << true;
    QTest::newRow("off") << QByteArray("off") << false;
    QTest::newRow("on") << QByteArray("on") << true;
    // Only the exact bytes "off" hide the danmaku; a line break or upper case already makes it
    // visible.
    QTest::newRow("off and a line break") << QByteArray("off\n") << true;
    QTest::newRow("upper case") << QByteArray("OFF") << true;
    QTest::newRow("empty") << QByteArray("") << true;
}

void DanmakuPreferenceTest::load()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, visible);
    if (content != "<none>")
        store(content);
    DanmakuPreference preference(*m_device);
    QCOMPARE(awaitTask(preference.load()), visible);
    DanmakuVisibility page(preference);
    awaitTask(page.load());
    QCOMPARE(page.visible(), visible);
    QCOMPARE(page.label(), visible ? QStringLiteral("弹幕开") : QStringLiteral("弹幕关"));
}

void DanmakuPreferenceTest::unavailableFolderMeansVisible()
{
    // Replaces the folder path from init() with an error.
    m_host->fail(QStringLiteral("getApplicationDataPath"), DeviceError::Kind::Other);
    DanmakuPreference preference(*m_device);
    QSignalSpy settled(&preference, &DanmakuPreference::settled);
    QVERIFY(awaitTask(preference.load()));
    preference.save(false); // ignored without a folder
    // The signal comes even though nothing was written, so whoever waits for it is not left
    // hanging.
    QTRY_COMPARE(settled.size(), 1);
    QCOMPARE(stored(), QByteArray("<none>"));
}

void DanmakuPreferenceTest::toggleWritesTheWholeFile()
{
    // Longer than the new value: "off" written over it without truncating would leave the old rest
    // behind.
    store("off\nleft over");
    DanmakuPreference preference(*m_device);
    QSignalSpy settled(&preference, &DanmakuPreference::settled);
    DanmakuVisibility page(preference);
    page.toggle();
    QVERIFY(!page.visible());
    // Waiting here lets the first write end, so that the second toggle gets a write and a signal
    // of its own.
    QTRY_COMPARE(settled.size(), 1);
    QCOMPARE(stored(), QByteArray("off"));
    page.toggle();
    QTRY_COMPARE(settled.size(), 2);
    QCOMPARE(stored(), QByteArray("on"));
}

void DanmakuPreferenceTest::rapidTogglesEndWithTheLast()
{
    DanmakuPreference preference(*m_device);
    DanmakuVisibility first(preference);
    DanmakuVisibility second(preference); // another page of the same process
    // Keeps the first write waiting for its folder, so the toggles after it pile up.
    m_host->hold(QStringLiteral("getApplicationDataPath"));
    first.toggle();  // off: waits for the folder
    second.toggle(); // off
    first.toggle();  // on
    second.toggle(); // on
    // Each page flips its own state: the first ends at on, the second at off. The last call
    // decides, whichever page made it.
    second.toggle(); // off
    QSignalSpy settled(&preference, &DanmakuPreference::settled);
    m_host->release(QStringLiteral("getApplicationDataPath"));
    // One signal for the whole burst, sent when no newer value is left to write.
    QTRY_COMPARE(settled.size(), 1);
    QCOMPARE(stored(), QByteArray("off"));
    // The first write and one write of the newest value: nothing in between reaches the disk.
    QCOMPARE(m_host->callsOf(QStringLiteral("getApplicationDataPath")).size(), 2);
}

// The file says on, but the user switches off while it is still being read. The late result must
// not undo that, neither on the page nor on disk.
void DanmakuPreferenceTest::toggleBeforeLoadKeepsTheToggle()
{
    store("on");
    DanmakuPreference preference(*m_device);
    QSignalSpy settled(&preference, &DanmakuPreference::settled);
    DanmakuVisibility page(preference);
    m_host->hold(QStringLiteral("getApplicationDataPath"));
    // The task is kept so that it can be awaited after the release; until then the load is stuck
    // at the held folder answer.
    QCoro::Task<> loading = page.load();
    page.toggle();
    QVERIFY(page.changedByUser());
    m_host->release(QStringLiteral("getApplicationDataPath"));
    awaitTask(std::move(loading));
    QVERIFY(!page.visible());
    QTRY_COMPARE(settled.size(), 1);
    QCOMPARE(stored(), QByteArray("off"));
}

QTEST_GUILESS_MAIN(DanmakuPreferenceTest)
#include "tst_danmaku_preference.moc"
