#pragma once
// The five curves of a float spline, by index; the numbers are those the
// document's component names map to.
#include <cstdint>

enum SplineComponentType : int32_t {
    SplineBase = 0,
    SplineNoise = 1,
    SplineBeatSpikeFrequency = 2,
    SplineBeatSpikeIntensity = 3,
    SplineBeatQuantizer = 4,
    SplineComponentCount = 5,
};
