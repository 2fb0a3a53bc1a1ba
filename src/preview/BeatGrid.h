#pragma once
// The grid that dragged times snap to, on the timeline and in the curve
// editor alike: whole beats, quarter beats while Shift is held, no grid at all
// while Alt is held (Alt wins over Shift).
#include <cmath>

enum class SnapMode { WholeBeats, QuarterBeats, Free };

inline SnapMode SnapModeFor(bool shift, bool alt) {
    if (alt) return SnapMode::Free;
    return shift ? SnapMode::QuarterBeats : SnapMode::WholeBeats;
}

// The beats between grid lines: 1, 0.25, or 0 when free.
inline float GridStep(SnapMode mode) {
    switch (mode) {
        case SnapMode::WholeBeats: return 1.0f;
        case SnapMode::QuarterBeats: return 0.25f;
        default: return 0.0f;
    }
}

// beat on the nearest grid line, or as it is when free.
inline float SnapBeat(float beat, SnapMode mode) {
    const float step = GridStep(mode);
    return step > 0.0f ? std::round(beat / step) * step : beat;
}
