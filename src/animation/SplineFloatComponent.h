#pragma once
// A float curve through its keys: cubic Hermite segments with automatic
// (Catmull-Rom) tangents, or straight lines where a key asks for it; the first
// value is held before the first key and the last after the last one. All
// arithmetic is in 32-bit floats.
#include "animation/SplineComponent.h"

class SplineFloatComponent : public SplineComponent {
public:
    // Inserts after every key of equal or smaller time; returns the new key's index.
    int32_t AddKey(float time, float value);
    // Adds a key as a document lists it: inserted with automatic tangents, then
    // its flags set, each refreshing the key's tangents as the flag asks, so a
    // key without automatic tangents keeps the slope it met at insertion.
    // Returns the new key's index.
    int32_t AddDocumentKey(float time, float value, bool autotangent, bool breakpoint, bool linear);
    void UpdateTangents(int32_t index) override;
    // Index of the last key whose time is <= time, or -1; moves the cursor.
    int32_t FindSegment(float time);
    float Interpolate(float time);

private:
    bool holdsNaNTime = false;  // a key's time is not a number: insertion scans
};
