#pragma once

#include <QtGlobal>
#include <chrono>
#include <deque>

class Clock;

// The speed of a horizontal drag at its end: the distance its last 100 ms covered (at least
// its last two positions), in pixels per second and in the clock's time.
class SwipeSpeed
{
public:
    static constexpr std::chrono::milliseconds window{100};

    explicit SwipeSpeed(const Clock &clock) : m_clock(clock) {}

    // The press: a new drag starts at x.
    void start(double x);
    void add(double x);
    // Rightwards positive; 0 before a second position.
    double speed() const;

private:
    struct Sample
    {
        double x;
        qint64 atMs;
    };

    const Clock &m_clock;
    std::deque<Sample> m_samples;
};
