#include "core/time_limit.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QtTest>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// Work that waits `waitMs` of virtual time (none when negative), then fails or finishes.
QCoro::Task<> work(Clock &clock, int waitMs, bool fails, bool *finished)
{
    if (waitMs >= 0)
        co_await clock.sleep(milliseconds(waitMs), nullptr);
    if (fails)
        throw std::runtime_error("work failed");
    *finished = true;
}

// A clock whose sleeps all end together when the test releases them; each ending is
// delivered later, from the event loop, in the order the sleeps began.
class HeldClock final : public QObject, public FakeClock
{
    Q_OBJECT
signals:
    void released();

protected:
    void schedule(milliseconds, ClockWait &wait) override
    {
        connect(this, &HeldClock::released, &wait, &ClockWait::finish, Qt::QueuedConnection);
    }
};

struct Outcome
{
    QString text; // "done", "time limit: <message>" or "failed: <message>"
    qint64 atMs = -1;
    int count = 0;
};

// Awaits the limited work and writes down how and when it ended: a task that throws
// cannot be awaited directly in a test.
QCoro::Task<> record(QCoro::Task<> limited, const Clock &clock, Outcome *outcome)
{
    const qint64 startMs = clock.monotonicMs();
    QString text;
    try {
        co_await std::move(limited);
        text = QStringLiteral("done");
    } catch (const TimeLimitExceeded &error) {
        text = QStringLiteral("time limit: ") + QString::fromStdString(error.what());
    } catch (const std::exception &error) {
        text = QStringLiteral("failed: ") + QString::fromStdString(error.what());
    }
    outcome->text = text;
    outcome->atMs = clock.monotonicMs() - startMs;
    ++outcome->count;
}

QCoro::Task<int> answerAfter(Clock &clock, int waitMs, int value)
{
    co_await clock.sleep(milliseconds(waitMs), nullptr);
    co_return value;
}

// The typed wait's value, or -1 when the limit came first.
QCoro::Task<> recordValue(Clock &clock, int waitMs, std::optional<int> *value)
{
    try {
        *value = co_await withTimeLimit(answerAfter(clock, waitMs, 42), clock, 500ms, QStringLiteral("answer"));
    } catch (const TimeLimitExceeded &) {
        *value = -1;
    }
}

} // namespace

class TimeLimitTest : public QObject
{
    Q_OBJECT

private slots:
    void endsWithWhatComesFirst_data()
    {
        QTest::addColumn<int>("workMs");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<qint64>("atMs");

        const QString timedOut = QStringLiteral("time limit: loading timeout after 500 ms");
        QTest::newRow("work first") << 100 << false << "done" << qint64(100);
        QTest::newRow("work without waiting") << -1 << false << "done" << qint64(0);
        QTest::newRow("work just inside the limit") << 499 << false << "done" << qint64(499);
        QTest::newRow("limit first") << 800 << false << timedOut << qint64(500);
        QTest::newRow("work fails first") << 100 << true << "failed: work failed" << qint64(100);
        QTest::newRow("work fails without waiting") << -1 << true << "failed: work failed" << qint64(0);
        QTest::newRow("work fails after the limit") << 800 << true << timedOut << qint64(500);
    }

    // The limited wait ends once, with the work's result or failure or the time limit,
    // at the moment the first of them comes; work that ends later changes nothing.
    void endsWithWhatComesFirst()
    {
        QFETCH(int, workMs);
        QFETCH(bool, fails);
        VirtualClock clock;
        bool finished = false;
        Outcome outcome;

        QCoro::Task<> running =
            record(withTimeLimit(work(clock, workMs, fails, &finished), clock, 500ms,
                                 QStringLiteral("loading")),
                   clock, &outcome);
        QVERIFY(clock.runUntil([&] { return outcome.count > 0; }, 10s));
        QTEST(outcome.text, "outcome");
        QTEST(outcome.atMs, "atMs");
        // The limit's own wait ends with the limited wait: only a late work still sleeps.
        QCOMPARE(clock.pendingSleeps(), workMs > 500 ? 1 : 0);

        // The work is not cancelled: it runs to its end, and its late end is dropped.
        clock.runFor(1s);
        QCOMPARE(finished, !fails);
        QCOMPARE(outcome.count, 1);
        QTEST(outcome.text, "outcome");
    }

    // The work and the limit both end in one pass of the event loop, the work first: the
    // first ending decides, and the wait is resumed once.
    void firstOfTwoEndingsInOnePassDecides()
    {
        HeldClock clock;
        bool finished = false;
        Outcome outcome;

        QCoro::Task<> running =
            record(withTimeLimit(work(clock, 0, false, &finished), clock, 500ms, QStringLiteral("loading")),
                   clock, &outcome);
        emit clock.released();
        for (int round = 0; round < 4; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QVERIFY(finished);
        QCOMPARE(outcome.text, QStringLiteral("done"));
        QCOMPARE(outcome.count, 1);
    }

    // Work with a result gives it through, or the limit; a result after the limit is
    // kept away from the wait that gave up.
    void typedWorkGivesItsResult_data()
    {
        QTest::addColumn<int>("workMs");
        QTest::addColumn<int>("value");
        QTest::newRow("in time") << 100 << 42;
        QTest::newRow("too late") << 800 << -1;
    }

    void typedWorkGivesItsResult()
    {
        QFETCH(int, workMs);
        VirtualClock clock;
        std::optional<int> value;
        QCoro::Task<> running = recordValue(clock, workMs, &value);
        QVERIFY(clock.runUntil([&] { return value.has_value(); }, 10s));
        QTEST(*value, "value");
        clock.runFor(1s);
        QTEST(*value, "value");
    }
};

QTEST_GUILESS_MAIN(TimeLimitTest)
#include "tst_time_limit.moc"
