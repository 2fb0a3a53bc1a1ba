#pragma once
// The small curve a "Float Spline" shows in the graph panel: its value over
// the bars around its playhead (the bar before the playhead's, its own and
// the one after), sampled evenly, with the playhead and the range of values
// for scaling. It reads the spline through Calculate and changes nothing.
#include <cstddef>
#include <vector>

class FloatSplineNode;

struct SplineSamples {
    float fromTime = 0.0f;  // scene time of the first sample, beats
    float toTime = 0.0f;    // of the last
    float playhead = 0.0f;
    std::vector<float> values;
    float lowest = 0.0f;
    float highest = 0.0f;

    float TimeAt(size_t sample) const;
};

namespace SplinePreview {

constexpr int BeatsPerBar = 4;

// count samples (at least two) of spline over the bars around its playhead.
SplineSamples Sample(FloatSplineNode& spline, size_t count);

}  // namespace SplinePreview
