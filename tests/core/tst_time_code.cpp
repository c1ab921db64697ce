/*
 * Checks how timeCode writes a duration: minutes and seconds, with hours in front from one hour
 * on. The rows sit on both sides of each change of unit.
 */
#include "core/time_code.h"

#include <QtTest>

using std::chrono::milliseconds;

class TimeCodeTest : public QObject
{
    Q_OBJECT

private slots:
    void formats_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "00:00";
        QTest::newRow("part of a second is cut") << qint64(999) << "00:00";
        QTest::newRow("one second") << qint64(1000) << "00:01";
        QTest::newRow("last second of a minute") << qint64(59'999) << "00:59";
        QTest::newRow("one minute") << qint64(60'000) << "01:00";
        QTest::newRow("last second under an hour") << qint64(3'599'999) << "59:59";
        QTest::newRow("one hour adds the hours") << qint64(3'600'000) << "01:00:00";
        // 3,600,000 + 120,000 + 3,000 ms is one hour, two minutes and three seconds.
        QTest::newRow("hours, minutes, seconds") << qint64(3'600'000 + 2 * 60'000 + 3000) << "01:02:03";
        QTest::newRow("ten hours") << qint64(36'000'000 + 59 * 60'000 + 59'000) << "10:59:59";
        // Two digits are the least width of the hours, not the most.
        QTest::newRow("hundred hours keep every digit") << qint64(360'000'000) << "100:00:00";
        QTest::newRow("negative") << qint64(-5000) << "00:00";
        // Less than a second below zero must not yield a minus sign either.
        QTest::newRow("just below zero") << qint64(-1) << "00:00";
    }

    void formats()
    {
        QFETCH(qint64, ms);
        QTEST(timeCode(milliseconds(ms)), "expected");
    }
};

QTEST_GUILESS_MAIN(TimeCodeTest)
#include "tst_time_code.moc"
