#pragma once
// One key frame of a spline component. In and out tangents are always written
// together, so they are equal; they are slopes in value per beat.
#include <cstdint>

struct SplineKey {
    float time = 0;  // beats
    float value = 0;
    float inTangent = 0;      // used when the key ends a Hermite segment
    float outTangent = 0;     // used when the key starts a Hermite segment
    bool linear = false;      // the segment starting here is a straight line
    bool autotangent = true;  // tangents follow the neighbours
    bool breakpoint = false;  // stored for tools; no effect on the curve
    // Keys the component had received before this one. A key whose tangents are
    // not automatic keeps the slope of its neighbours at insertion, so a writer
    // that must give the same curve back adds the keys again in this order.
    uint32_t insertion = 0;
};
