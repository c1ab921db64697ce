#pragma once

#include <chrono>

// Where the study page's video stands, as notes, danmaku and jumps need it. The study page
// adapts its player to this, so the interactions know nothing of playback.
class LessonPlayhead
{
public:
    virtual ~LessonPlayhead() = default;
    // Whether the engine has started the current lesson.
    virtual bool isReady() const = 0;
    // The current position; zero while not ready.
    virtual std::chrono::milliseconds position() const = 0;
    virtual void seekTo(std::chrono::milliseconds position) = 0;
};
