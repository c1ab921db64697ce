/*
 * Carries out jumps on the page's engine with coroutines. Skips pass through stepBy and
 * seekBySeconds, a drag through endDrag, and both end in seekTo, which stores the target and its
 * options in members and starts runLoop unless one is running. The loop takes the target out,
 * seeks, waits for the engine to settle, and then either starts over with a newer target or
 * restores rate, play state and volume. Requests can change the shared members whenever the loop
 * is suspended, so it checks them again after waiting.
 */
#include "playback/seek_control.h"

#include "catalogue/policy_holder.h"
#include "core/clock.h"
#include "playback/engine_settle.h"
#include "playback/playback_failure.h"
#include "playback/playback_logging.h"

#include <algorithm>
#include <cmath>

using std::chrono::milliseconds;

namespace {

// The position at `fraction` of the bar; a value that is not a number counts as the start.
qint64 targetAt(double fraction, qint64 durationMs)
{
    const double bounded = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // A fraction of 0.25 in a lesson of 600000 ms gives 150000 ms.
    return std::llround(double(durationMs) * bounded);
}

} // namespace

SeekControl::SeekControl(Player &player, Clock &clock, const PolicyHolder &policy, QObject *parent)
    : QObject(parent)
    , m_player(player)
    , m_clock(clock)
    , m_policy(policy)
{
    connect(&policy, &PolicyHolder::changed, this, &SeekControl::stepChanged);
}

int SeekControl::stepSeconds() const
{
    return m_policy.policy().seekStepSeconds();
}

QString SeekControl::backwardLabel() const
{
    return QStringLiteral("-%1s").arg(stepSeconds());
}

QString SeekControl::forwardLabel() const
{
    return QStringLiteral("+%1s").arg(stepSeconds());
}

QString SeekControl::backwardName() const
{
    return QStringLiteral("后退%1秒").arg(stepSeconds());
}

QString SeekControl::forwardName() const
{
    return QStringLiteral("前进%1秒").arg(stepSeconds());
}

void SeekControl::setSeeking(bool seeking)
{
    if (m_seeking == seeking)
        return;
    m_seeking = seeking;
    emit seekingChanged();
}

std::optional<qint64> SeekControl::seekableDurationMs() const
{
    const std::optional<Player::Load> load = m_player.seekableLoad();
    // An engine that reports no duration yet counts as not seekable, just like a missing load.
    const qint64 duration = load ? load->engine->duration().count() : 0;
    return duration > 0 ? std::optional<qint64>(duration) : std::nullopt;
}

QCoro::Task<> SeekControl::seekTo(milliseconds target, bool recordAfter, bool debounce,
                                  std::optional<bool> resumeAfter)
{
    const std::optional<Player::Load> load = m_player.seekableLoad();
    if (!load)
        co_return;
    const qint64 duration = std::max<qint64>(load->engine->duration().count(), 0);
    m_pendingTarget = milliseconds(std::clamp<qint64>(target.count(), 0, duration));
    emit targetRequested(*m_pendingTarget);
    // Options of requests add up until the loop uses them: one request for a progress event is
    // enough, one without debounce cancels the next wait, and the latest explicit play state wins.
    m_recordAfter = m_recordAfter || recordAfter;
    m_debounceNext = m_debounceNext && debounce;
    if (resumeAfter)
        m_resumeAfter = resumeAfter;
    if (m_loopRunning)
        co_return; // the running loop takes the request
    co_await runLoop(*load);
}

QCoro::Task<> SeekControl::runLoop(Player::Load load)
{
    // The object may be destroyed while the coroutine is suspended, so members may be touched
    // after a wait only once self has been checked.
    QPointer<SeekControl> self(this);
    m_loopRunning = true;
    setSeeking(true);
    QPointer<VideoEngine> engine = load.engine;
    bool wantPlaying = m_resumeAfter.value_or(m_player.playRequested());
    m_resumeAfter.reset();
    // self is tested first because m_player is itself reached through this object.
    auto current = [&]() -> bool { return self && m_player.isCurrent(load); };

    std::optional<QString> failure;
    try {
        engine->setVolume(0);
        if (engine->isPlaying())
            engine->pause();
        while (m_pendingTarget && current()) {
            if (m_resumeAfter) {
                wantPlaying = *m_resumeAfter;
                m_resumeAfter.reset();
            }
            const bool debounceThis = m_debounceNext;
            // Skipping the wait holds for one round only; later rounds wait again unless a new
            // request says otherwise.
            m_debounceNext = true;
            if (debounceThis) {
                co_await m_clock.sleep(debounceWait, this);
                // During the wait a newer request may have replaced the target, or clear or
                // dropPending may have removed it.
                if (!current() || !m_pendingTarget)
                    break;
            }
            const milliseconds target = *m_pendingTarget;
            // The target is taken out before the jump, so one found here later must be a newer
            // request.
            m_pendingTarget.reset();
            engine->seekTo(target);
            if (wantPlaying && !engine->isPlaying())
                engine->play();
            co_await waitUntilSettled(m_clock, engine, target.count(),
                                      [&]() { return current() && !m_pendingTarget; });
            if (!current())
                break;
            // A newer target makes restoring pointless: the engine is paused, stays muted and goes
            // into the next round.
            if (m_pendingTarget) {
                if (engine->isPlaying())
                    engine->pause();
                continue;
            }
            co_await m_player.applyRate(engine);
            if (!current())
                break;
            if (!wantPlaying && engine->isPlaying())
                engine->pause();
            if (wantPlaying && !engine->isPlaying())
                engine->play();
            // A request may also arrive while applyRate is suspended. The volume returns only when
            // nothing is pending; otherwise the engine is muted and paused again for the next
            // round.
            if (!m_pendingTarget) {
                m_player.applyVolume(engine);
                m_player.resumedAfterSeek(wantPlaying);
            } else {
                engine->setVolume(0);
                if (engine->isPlaying())
                    engine->pause();
            }
        }
        if (self && m_recordAfter) {
            // Cleared before the wait, so a request arriving during recordNow can ask for its own
            // event.
            m_recordAfter = false;
            if (current())
                co_await m_player.recordNow(load.lessonIndex, engine);
        }
    } catch (const VideoEngineError &error) {
        // C++ does not allow co_await in a catch handler, so the message is kept and the recovery
        // runs after the block.
        failure = QString::fromStdString(error.what());
    }
    if (!self)
        co_return;
    if (failure) {
        qCWarning(lcPlaybackSeek) << "Seek recovery failed:" << playbackFailureCode(*failure);
        if (current()) {
            try {
                co_await m_player.applyRate(engine);
            } catch (const VideoEngineError &) {
            }
            if (current()) {
                m_player.applyVolume(engine);
                if (wantPlaying && !engine->isPlaying())
                    engine->play();
            }
        }
        if (!self)
            co_return;
    }

    // A request made during recordNow or the recovery found m_loopRunning set and only stored its
    // target. Target and play state are copied before the reset, and m_loopRunning must be false
    // before seekTo below, or that call would not start a loop.
    const std::optional<milliseconds> stillPending = m_pendingTarget;
    const std::optional<bool> pendingResume = m_resumeAfter;
    m_loopRunning = false;
    setSeeking(false);
    m_debounceNext = true;
    m_resumeAfter.reset();
    if (current() && engine->isInitialized() && engine->duration().count() > 0)
        m_player.seekFinished(wantPlaying);
    if (stillPending && current())
        co_await seekTo(*stillPending, m_recordAfter, true, pendingResume);
}

QCoro::Task<> SeekControl::seekBySeconds(double seconds)
{
    const std::optional<Player::Load> load = m_player.seekableLoad();
    const std::optional<qint64> duration = seekableDurationMs();
    if (!load || !duration)
        co_return;
    // Building on the pending target makes quick skips add up: two steps of 15 s from 60 s ask for
    // 75 s, then 90 s.
    const qint64 base = m_pendingTarget ? m_pendingTarget->count() : load->engine->position().count();
    const qint64 target = std::clamp<qint64>(base + std::llround(seconds * 1000), 0, *duration);
    co_await seekTo(milliseconds(target));
}

QCoro::Task<> SeekControl::stepBy(int steps)
{
    co_await seekBySeconds(double(steps) * stepSeconds());
}

void SeekControl::stepBackward()
{
    QCoro::connect(stepBy(-1), this, [] {});
}

void SeekControl::stepForward()
{
    QCoro::connect(stepBy(1), this, [] {});
}

void SeekControl::beginDrag()
{
    if (m_dragging || !seekableDurationMs())
        return;
    m_dragging = true;
    // Kept from the start of the drag, so endDrag can restore this play state whatever changes
    // meanwhile.
    m_playingBeforeDrag = m_player.playRequested();
    setSeeking(true);
}

std::optional<qint64> SeekControl::dragTo(double fraction)
{
    const std::optional<qint64> duration = seekableDurationMs();
    if (!duration)
        return std::nullopt;
    if (!m_dragging)
        beginDrag();
    return targetAt(fraction, *duration);
}

void SeekControl::updateDrag(double fraction)
{
    if (const std::optional<qint64> target = dragTo(fraction))
        m_player.showDragPosition(milliseconds(*target));
}

void SeekControl::endDrag(double fraction)
{
    const std::optional<qint64> target = dragTo(fraction);
    if (!target)
        return;
    m_dragging = false;
    // The final position is sought without the debounce wait and with a progress event.
    QCoro::connect(seekTo(milliseconds(*target), true, false, m_playingBeforeDrag), this, [] {});
}

void SeekControl::clear()
{
    // m_loopRunning stays untouched: resetting it while a loop is suspended would let a second one
    // start on the same members.
    m_pendingTarget.reset();
    m_recordAfter = false;
    m_debounceNext = true;
    setSeeking(false);
    m_dragging = false;
    m_playingBeforeDrag = false;
}

void SeekControl::dropPending()
{
    // Unlike clear, this leaves the seeking and drag flags as they are.
    m_pendingTarget.reset();
    m_recordAfter = false;
}
