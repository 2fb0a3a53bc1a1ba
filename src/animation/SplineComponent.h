#pragma once
// A time-sorted list of key frames (equal times in insertion order) with a
// cursor on the segment the last search found, so that time moving forward
// frame by frame costs a comparison or two per search.
#include <cstdint>
#include <vector>

#include "animation/SplineKey.h"

// Times and periods closer than this count as equal (0.0001 as a 32-bit float).
constexpr float SplineEpsilon = 0.0001f;

class SplineComponent {
public:
    virtual ~SplineComponent() = default;
    // Recomputes key index's tangents if it is automatic; out-of-range does nothing.
    virtual void UpdateTangents(int32_t index) = 0;

    int32_t KeyCount() const { return static_cast<int32_t>(keys.size()); }

    std::vector<SplineKey> keys;
    int32_t lastIndex = -1;   // segment found by the previous search
    uint32_t insertions = 0;  // keys added so far
};
