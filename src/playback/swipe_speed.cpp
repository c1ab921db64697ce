/*
 * Keeps the timed positions of a drag and drops old ones as new ones arrive, so the speed needs
 * only the first and the last.
 */
#include "playback/swipe_speed.h"

#include "core/clock.h"

#include <algorithm>

void SwipeSpeed::start(double x)
{
    m_samples.clear();
    add(x);
}

void SwipeSpeed::add(double x)
{
    const qint64 now = m_clock.monotonicMs();
    m_samples.push_back({x, now});
    // Two samples stay whatever their age: with times 0, 90 and 250 only the first goes.
    while (m_samples.size() > 2 && now - m_samples.front().atMs > window.count())
        m_samples.pop_front();
}

double SwipeSpeed::speed() const
{
    if (m_samples.size() < 2)
        return 0;
    const Sample &first = m_samples.front();
    const Sample &last = m_samples.back();
    // Positions within the same millisecond count as 1 ms apart, which avoids a division by zero.
    const double seconds = double(std::max<qint64>(last.atMs - first.atMs, 1)) / 1000.0;
    return (last.x - first.x) / seconds;
}
