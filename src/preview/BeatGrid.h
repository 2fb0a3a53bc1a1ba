#pragma once
// The grid that dragged times snap to: whole beats, quarter beats while Shift
// is held, no grid at all while Alt is held.
#include <cmath>

inline float SnapToBeatGrid(float beat, bool quarter, bool free) {
    if (free) return beat;
    const float step = quarter ? 0.25f : 1.0f;
    return std::round(beat / step) * step;
}
