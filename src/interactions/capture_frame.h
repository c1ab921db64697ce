#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>
#include <chrono>

class CapturePlayer;
class Clock;

// The size a picture of a video of size `video` is grabbed at: the width clamped to
// 1 ... 1920, the height following the aspect ratio (rounded half away from zero) and clamped
// to 1 ... 2160. An invalid size for a video without a positive width and height.
QSize captureSize(QSize video);

// True when no pixel of tightly packed RGBA bytes has a red, green or blue byte above 12.
bool isBlackFrame(const QByteArray &rgba);

// The PNG of a grabbed picture, or why there is none (a text that says nothing was charged).
struct GrabbedPicture
{
    QByteArray png;
    QString failure;
    bool ok() const { return failure.isEmpty(); }
};

// How long the player may take to hand over a picture.
inline constexpr std::chrono::seconds frameGrabLimit{10};

// Grabs the current picture of `player` at the capture size within frameGrabLimit on
// `clock`, refuses a short answer or an all-black picture and encodes it as PNG. The black
// test and the encoding run off the GUI thread. The player is not touched after the grab.
QCoro::Task<GrabbedPicture> grabCapturePicture(CapturePlayer &player, Clock &clock);
