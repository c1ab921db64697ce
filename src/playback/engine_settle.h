#pragma once

#include "media/video_engine.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <chrono>
#include <functional>

class Clock;

// How long a start or a seek waits for the engine to play from its new position.
inline constexpr std::chrono::milliseconds settleLimit{900};
// The settle checks run on every change the engine reports, and at the latest after this.
inline constexpr std::chrono::milliseconds settlePoll{45};

// Waits until `engine` plays from near `targetMs` (clamped to its duration): not buffering,
// and within 1.8 s of it or moving forward from within 5 s of it. Gives false when the duration is
// unknown, when `stillWanted` fails (it is asked first after every wait, so it must check
// that its owner still exists), when the engine goes away or reports an error, or after
// settleLimit.
QCoro::Task<bool> waitUntilSettled(Clock &clock, QPointer<VideoEngine> engine, qint64 targetMs,
                                   std::function<bool()> stillWanted);
