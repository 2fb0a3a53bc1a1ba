#include "animation/SplineFloatComponent.h"

#include <algorithm>
#include <cmath>

int32_t SplineFloatComponent::AddDocumentKey(float time, float value, bool autotangent,
                                             bool breakpoint, bool linear) {
    const int32_t index = AddKey(time, value);
    keys[index].autotangent = autotangent;
    UpdateTangents(index);
    keys[index].breakpoint = breakpoint;
    UpdateTangents(index);
    keys[index].linear = linear;
    return index;
}

int32_t SplineFloatComponent::AddKey(float time, float value) {
    // After the leading keys whose time is <= time: keys with equal times stay
    // in insertion order. A binary search, so that a long curve, whose keys
    // mostly arrive in order, loads in n log n; a time that is not a number
    // orders nothing, and then only the scan from the first key finds the place.
    int32_t index = 0;
    if (std::isnan(time) || holdsNaNTime) {
        const int32_t count = KeyCount();
        while (index < count && time >= keys[index].time) ++index;
        holdsNaNTime = holdsNaNTime || std::isnan(time);
    } else {
        const auto after = std::upper_bound(
            keys.begin(), keys.end(), time,
            [](float keyTime, const SplineKey& key) { return keyTime < key.time; });
        index = static_cast<int32_t>(after - keys.begin());
    }

    SplineKey key;
    key.time = time;
    key.value = value;
    key.linear = index > 0 && keys[index - 1].linear;
    key.insertion = insertions++;
    keys.insert(keys.begin() + index, key);

    UpdateTangents(index - 1);
    UpdateTangents(index);
    UpdateTangents(index + 1);
    return index;
}

void SplineFloatComponent::UpdateTangents(int32_t index) {
    const int32_t count = KeyCount();
    if (index < 0 || index >= count) return;
    SplineKey& key = keys[index];
    if (!key.autotangent) return;

    float slope = 0.0f;
    if (index > 0 && index < count - 1) {
        const SplineKey& before = keys[index - 1];
        const SplineKey& after = keys[index + 1];
        slope = after.value - before.value;
        // Neighbours closer than epsilon in time: keep the raw value difference.
        if (after.time - before.time > SplineEpsilon) slope = slope / (after.time - before.time);
    }
    key.inTangent = slope;
    key.outTangent = slope;
}

int32_t SplineFloatComponent::FindSegment(float time) {
    const int32_t count = KeyCount();
    int32_t index = lastIndex < count ? lastIndex : -1;
    while (index < count - 1 && time >= keys[index + 1].time) ++index;
    while (index >= 0 && time < keys[index].time) --index;
    lastIndex = index;
    return index;
}

float SplineFloatComponent::Interpolate(float time) {
    const int32_t index = FindSegment(time);
    const int32_t count = KeyCount();
    const bool hasNext = index < count - 1;
    if (index < 0) return hasNext ? keys[0].value : 0.0f;
    const SplineKey& p = keys[index];
    if (!hasNext) return p.value;
    const SplineKey& q = keys[index + 1];

    const float dt = q.time - p.time;
    if (p.linear) {
        if (dt <= SplineEpsilon) return p.value;
        return ((time - p.time) * q.value + (q.time - time) * p.value) / dt;
    }

    const float s = (time - p.time) / dt;
    const float d = q.value - p.value;
    const float m0 = p.outTangent, m1 = q.inTangent;
    const float s2 = s * s, s3 = s * s * s;
    return p.value + m0 * dt * s + (3.0f * d - (2.0f * m0 + m1) * dt) * s2 +
           ((m0 + m1) * dt - 2.0f * d) * s3;
}
