#pragma once

#include "media/video_engine.h"

#include <QImage>
#include <QSize>

// A video engine whose current picture a view can show. The view says at which pixel size
// it shows the picture; the engine draws each new picture at that size, letterboxed in
// black, and announces it with frameReady(). Everything happens on the GUI thread.
class VideoFrameSource : public VideoEngine
{
    Q_OBJECT
public:
    using VideoEngine::VideoEngine;

    // The size in device pixels of the view; an empty size when nothing shows the picture,
    // so that the engine may skip drawing.
    virtual void setFrameSize(QSize pixels) = 0;
    // The newest picture at the frame size; a null image before the first one.
    virtual QImage currentFrame() const = 0;

signals:
    void frameReady();
};
