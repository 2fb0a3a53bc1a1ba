/*
 * Samples a spline evenly over three whole bars, so the window stands still while the playhead
 * moves within a bar and then jumps by one.
 */
#include "preview/SplinePreview.h"

#include <algorithm>
#include <cmath>

#include "animation/FloatSplineNode.h"

float SplineSamples::TimeAt(size_t sample) const {
    if (values.size() < 2) return fromTime;
    return fromTime +
           (toTime - fromTime) * static_cast<float>(sample) / static_cast<float>(values.size() - 1);
}

SplineSamples SplinePreview::Sample(FloatSplineNode& spline, size_t count) {
    SplineSamples samples;
    samples.playhead = spline.localTimeNode.value;
    const float bar = static_cast<float>(BeatsPerBar);
    // Playhead 6 gives bar 1 and the range 0 to 12. Rounding down also holds before zero: -1 gives
    // -8 to 4.
    samples.fromTime = (std::floor(samples.playhead / bar) - 1.0f) * bar;
    samples.toTime = samples.fromTime + 3.0f * bar;
    // At least two values keep both ends in the range and the extremes below valid to dereference.
    samples.values.resize(std::max<size_t>(count, 2));
    for (size_t i = 0; i < samples.values.size(); ++i)
        samples.values[i] = spline.Calculate(samples.TimeAt(i));
    const auto range = std::minmax_element(samples.values.begin(), samples.values.end());
    samples.lowest = *range.first;
    samples.highest = *range.second;
    return samples;
}
