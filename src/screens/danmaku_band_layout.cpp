/*
 * Passes each property and call straight to DanmakuBandGeometry and keeps no state of its own, so
 * QML places bubbles with the same numbers as C++ callers of that geometry.
 */
#include "screens/danmaku_band_layout.h"

#include "interactions/danmaku_band_geometry.h"

int DanmakuBandLayout::maxBubbles() const
{
    return DanmakuBandGeometry::maxBubbles;
}

int DanmakuBandLayout::cycleMs() const
{
    return DanmakuBandGeometry::cycleMs;
}

double DanmakuBandLayout::bandHeight() const
{
    return DanmakuBandGeometry::bandHeight;
}

double DanmakuBandLayout::bubbleLeft(int index, double clock, double bandWidth) const
{
    return DanmakuBandGeometry::bubbleLeft(index, clock, bandWidth);
}

double DanmakuBandLayout::bubbleTop(int index) const
{
    return DanmakuBandGeometry::bubbleTop(index);
}
