#pragma once

// Where the drifting danmaku band draws its bubbles. One clock runs from 0 to 1 every
// `cycleMs` and repeats; each of the first five comments enters at the right edge and leaves
// when its left edge reaches -`exitWidth`, a fixed share of a cycle after the one before it.
namespace DanmakuBandGeometry {

inline constexpr int maxBubbles = 5;
inline constexpr int cycleMs = 18000;
inline constexpr double bandHeight = 112;
inline constexpr double laneHeight = 34;
inline constexpr double exitWidth = 260;
inline constexpr double spacing = 0.23; // of a cycle, between two bubbles

// The left edge of bubble `index` at clock value `clock` (0 ... 1) in a band `bandWidth` wide.
double bubbleLeft(int index, double clock, double bandWidth);
// Three lanes at 0, 34 and 68; the fourth and fifth bubbles share the first two.
double bubbleTop(int index);

} // namespace DanmakuBandGeometry
