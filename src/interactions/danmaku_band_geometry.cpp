/*
 * Computes bubble positions from index and clock alone, without stored state.
 */
#include "interactions/danmaku_band_geometry.h"

#include <cmath>

namespace DanmakuBandGeometry {

double bubbleLeft(int index, double clock, double bandWidth)
{
    // The wrap starts a bubble again at the right edge: 0.6 + 0.23 * 2 = 1.06 becomes 0.06.
    const double travelled = std::fmod(clock + spacing * index, 1.0);
    return bandWidth - travelled * (bandWidth + exitWidth);
}

double bubbleTop(int index)
{
    return laneHeight * (index % 3);
}

} // namespace DanmakuBandGeometry
