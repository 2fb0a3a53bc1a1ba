#pragma once
// One key frame of a spline component. In and out tangents are always written
// together, so they are equal; they are slopes in value per beat.
struct SplineKey {
    float time = 0;  // beats
    float value = 0;
    float inTangent = 0;      // used when the key ends a Hermite segment
    float outTangent = 0;     // used when the key starts a Hermite segment
    bool linear = false;      // the segment starting here is a straight line
    bool autotangent = true;  // tangents follow the neighbours
    bool breakpoint = false;  // stored for tools; no effect on the curve
};
