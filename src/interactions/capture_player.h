#pragma once

#include "interactions/lesson_playhead.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSize>

// The study page's player as a capture needs it: besides the playhead, whether the engine
// is initialised, the video's duration and size, a pause that the page's play state follows,
// and the engine's frame grab. The study page adapts its controller to this.
class CapturePlayer : public LessonPlayhead
{
public:
    // The engine of the current lesson has been initialised (duration and size known).
    virtual bool isInitialized() const = 0;
    // Zero until the engine is initialised.
    virtual std::chrono::milliseconds duration() const = 0;
    virtual QSize videoSize() const = 0;
    // Pauses as the student's own pause would.
    virtual void pause() = 0;
    // The current picture at width x height as tightly packed RGBA bytes; empty when the
    // engine has none.
    virtual QCoro::Task<QByteArray> grabFrame(int width, int height) = 0;
};
