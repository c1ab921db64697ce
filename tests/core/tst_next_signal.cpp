#include "core/next_signal.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtTest>

namespace {

class Sender : public QObject
{
    Q_OBJECT
signals:
    void changed(int value);
};

QCoro::Task<> countResumption(Sender *sender, int *resumed)
{
    co_await nextSignal(sender, &Sender::changed);
    ++*resumed;
}

// Delivers everything queued, queued deliveries that queue further ones included.
void drainEvents()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

class NextSignalTest : public QObject
{
    Q_OBJECT

private slots:
    void resumesOnce_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("resumed");
        QTest::newRow("nothing happens") << QStringList{} << 0;
        QTest::newRow("one emission") << QStringList{"emit"} << 1;
        // The known crash: a plain signal wait was resumed again by the second emission.
        QTest::newRow("two emissions before the first delivery") << QStringList{"emit", "emit"} << 1;
        QTest::newRow("many emissions") << QStringList{"emit", "emit", "emit", "emit"} << 1;
        QTest::newRow("sender destroyed") << QStringList{"destroy"} << 1;
        QTest::newRow("emission, then the sender destroyed") << QStringList{"emit", "destroy"} << 1;
        QTest::newRow("emission after the first delivery")
            << QStringList{"emit", "deliver", "emit"} << 1;
    }

    // The wait completes exactly once, at the first emission or when the sender goes away,
    // however many emissions were queued before the first one was delivered.
    void resumesOnce()
    {
        QFETCH(QStringList, steps);
        QPointer<Sender> sender = new Sender;
        int resumed = 0;
        QCoro::Task<> waiting = countResumption(sender, &resumed);

        for (const QString &step : steps) {
            if (step == u"emit")
                emit sender->changed(int(resumed));
            else if (step == u"destroy")
                delete sender;
            else if (step == u"deliver")
                drainEvents();
        }
        drainEvents();
        QTEST(resumed, "resumed");

        // Whatever comes afterwards resumes nothing more.
        if (sender) {
            emit sender->changed(-1);
            emit sender->changed(-2);
            delete sender;
        }
        drainEvents();
        QCOMPARE(resumed, 1);
    }
};

QTEST_GUILESS_MAIN(NextSignalTest)
#include "tst_next_signal.moc"
