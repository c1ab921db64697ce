#pragma once

#include "core/clock.h"
#include "interactions/capture_player.h"

#include <QList>
#include <functional>

// RGBA bytes of a width x height picture whose colour bytes are all `level`.
inline QByteArray uniformFrame(int width, int height, unsigned char level)
{
    QByteArray bytes(qsizetype(width) * height * 4, char(level));
    for (qsizetype alpha = 3; alpha < bytes.size(); alpha += 4)
        bytes[alpha] = char(0xFF);
    return bytes;
}

// A study page player for capture tests: readiness, size and position as the test sets
// them; the grab answers with `frame` (a mid-grey picture unless the test says otherwise)
// or, when `grabHangs`, never within any time limit of the clock.
class FakeCapturePlayer final : public CapturePlayer
{
public:
    explicit FakeCapturePlayer(Clock &clock) : m_clock(clock) {}

    bool ready = true;
    bool initialized = true;
    QSize size{1280, 720};
    std::chrono::milliseconds length{std::chrono::minutes(5)};
    std::chrono::milliseconds at{65'000};
    std::function<QByteArray(int, int)> frame = [](int width, int height) { return uniformFrame(width, height, 0x80); };
    bool grabHangs = false;

    QList<QSize> grabs;
    int pauses = 0;

    bool isReady() const override { return ready; }
    std::chrono::milliseconds position() const override { return at; }
    void seekTo(std::chrono::milliseconds position) override { at = position; }
    bool isInitialized() const override { return initialized; }
    std::chrono::milliseconds duration() const override { return initialized ? length : std::chrono::milliseconds(0); }
    QSize videoSize() const override { return size; }
    void pause() override { ++pauses; }
    QCoro::Task<QByteArray> grabFrame(int width, int height) override
    {
        grabs.append(QSize(width, height));
        if (grabHangs)
            co_await m_clock.sleep(std::chrono::hours(1), nullptr);
        co_return frame(width, height);
    }

private:
    Clock &m_clock;
};
