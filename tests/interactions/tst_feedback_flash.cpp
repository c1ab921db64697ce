#include "interactions/feedback_flash.h"
#include "support/virtual_clock.h"

#include <QtTest>

using namespace std::chrono_literals;

// The flash over the video in virtual time: shown for 850 ms, a new flash keeps its own time.
class FeedbackFlashTest : public QObject
{
    Q_OBJECT

private slots:
    void showsFor850Milliseconds()
    {
        VirtualClock clock;
        FeedbackFlash flash(clock);
        flash.show(ActionFeedback::done(QStringLiteral("弹幕已发送"), 0xF0147));
        QVERIFY(flash.shown());
        QCOMPARE(flash.message(), QStringLiteral("弹幕已发送"));
        QCOMPARE(flash.icon(), 0xF0147);
        clock.runFor(849ms);
        QVERIFY(flash.shown());
        clock.runFor(1ms);
        QVERIFY(!flash.shown());
    }

    void aNewFlashReplacesTheShownOne()
    {
        VirtualClock clock;
        FeedbackFlash flash(clock);
        flash.show(ActionFeedback::done(QStringLiteral("一"), 1));
        clock.runFor(600ms);
        flash.show(ActionFeedback::failed(QStringLiteral("二")));
        clock.runFor(600ms); // the first one's time is over, the second's is not
        QVERIFY(flash.shown());
        QCOMPARE(flash.message(), QStringLiteral("二"));
        QCOMPARE(flash.icon(), ActionFeedback::errorIcon);
        clock.runFor(250ms);
        QVERIFY(!flash.shown());
    }
};

QTEST_GUILESS_MAIN(FeedbackFlashTest)
#include "tst_feedback_flash.moc"
