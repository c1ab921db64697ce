#include "core/clock.h"
#include "support/virtual_clock.h"

#include <QPointer>
#include <QtTest>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Writes down how a sleep ended: "time", "owner gone" (it completed with its owner's
// pointer null) or "abandoned".
QCoro::Task<> sleepAndRecord(Clock &clock, std::chrono::milliseconds duration, QObject *owner,
                             QString *ending)
{
    const QPointer<QObject> self(owner);
    try {
        co_await clock.sleep(duration, owner);
    } catch (const WaitAbandoned &) {
        *ending = QStringLiteral("abandoned");
        co_return;
    }
    *ending = self ? QStringLiteral("time") : QStringLiteral("owner gone");
}

// Sleeps again each time a sleep is abandoned, up to `rounds` times.
QCoro::Task<> sleepOnAndOn(Clock &clock, int rounds, int *abandoned)
{
    for (int round = 0; round < rounds; ++round) {
        try {
            co_await clock.sleep(1s, nullptr);
        } catch (const WaitAbandoned &) {
            ++*abandoned;
        }
    }
}

} // namespace

class ClockTest : public QObject
{
    Q_OBJECT

private slots:
    void sleepEndsWithItsOwner_data()
    {
        QTest::addColumn<bool>("realClock");
        QTest::newRow("virtual clock") << false;
        QTest::newRow("real clock") << true;
    }

    // A sleep bound to an object ends at once when the object goes, without waiting for its
    // time, and the sleeper then finds the object's pointer null.
    void sleepEndsWithItsOwner()
    {
        QFETCH(bool, realClock);
        VirtualClock virtualClock;
        Clock &clock = realClock ? Clock::system() : virtualClock;
        auto owner = std::make_unique<QObject>();
        QString ending;

        QCoro::Task<> sleeping = sleepAndRecord(clock, 1h, owner.get(), &ending);
        QCOMPARE(ending, QString());
        owner.reset();

        QCOMPARE(ending, QStringLiteral("owner gone"));
        QCOMPARE(virtualClock.pendingSleeps(), 0);
    }

    // With its owner alive, a sleep lasts its time.
    void sleepWithItsOwnerLastsItsTime()
    {
        VirtualClock clock;
        QObject owner;
        QString ending;

        QCoro::Task<> sleeping = sleepAndRecord(clock, 1s, &owner, &ending);
        clock.runFor(999ms);
        QCOMPARE(ending, QString());
        clock.runFor(1ms);
        QCOMPARE(ending, QStringLiteral("time"));
    }

    // Sleeps left when a virtual clock goes are abandoned, and so are the sleeps asked for
    // while it goes: nothing waits for a clock that is gone.
    void sleepsLeftWhenTheVirtualClockGoesAreAbandoned()
    {
        QObject owner;
        QString ending;
        int abandoned = 0;
        QCoro::Task<> sleeping;
        QCoro::Task<> sleepingOn;
        {
            VirtualClock clock;
            sleeping = sleepAndRecord(clock, 1s, &owner, &ending);
            sleepingOn = sleepOnAndOn(clock, 3, &abandoned);
        }
        QCOMPARE(ending, QStringLiteral("abandoned"));
        QCOMPARE(abandoned, 3);
        QVERIFY(sleeping.isReady());
        QVERIFY(sleepingOn.isReady());
    }
};

QTEST_GUILESS_MAIN(ClockTest)
#include "tst_clock.moc"
