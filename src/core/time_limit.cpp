#include "core/time_limit.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <exception>
#include <memory>

namespace {

// Which of the work and the timer finished first; shared by both so either may end last.
class Race : public QObject
{
    Q_OBJECT
public:
    bool decided = false;
    bool timedOut = false;
    std::exception_ptr failure;

    void decide(bool byTimer)
    {
        if (decided)
            return;
        decided = true;
        timedOut = byTimer;
        emit finished();
    }

signals:
    void finished();
};

QCoro::Task<> runWork(std::shared_ptr<Race> race, QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        if (!race->decided)
            race->failure = std::current_exception();
    }
    race->decide(false);
}

QCoro::Task<> runTimer(std::shared_ptr<Race> race, Clock &clock, std::chrono::milliseconds limit)
{
    co_await clock.sleep(limit);
    race->decide(true);
}

} // namespace

QCoro::Task<> withTimeLimit(QCoro::Task<> work, Clock &clock, std::chrono::milliseconds limit,
                            QString what)
{
    auto race = std::make_shared<Race>();
    QCoro::connect(runWork(race, std::move(work)), race.get(), [] {});
    if (!race->decided)
        QCoro::connect(runTimer(race, clock, limit), race.get(), [] {});
    if (!race->decided)
        co_await qCoro(race.get(), &Race::finished);
    if (race->timedOut)
        throw TimeLimitExceeded(QStringLiteral("%1 timeout after %2 ms")
                                    .arg(what)
                                    .arg(limit.count())
                                    .toStdString());
    if (race->failure)
        std::rethrow_exception(race->failure);
}

#include "time_limit.moc"
