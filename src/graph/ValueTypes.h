#pragma once
// The C++ representation of each value type code, and the change rule: a value
// written is stored (and ValueChanged posted) only when it differs.
#include <string>

#include "math/Vec.h"
#include "graph/NodeType.h"

struct GpuTexture;  // owned by whoever made it (the GPU resource manager's record)

template <int N>
struct ValueTypeOf;
template <>
struct ValueTypeOf<FloatType> {
    using Type = float;
};
template <>
struct ValueTypeOf<Vec2Type> {
    using Type = Vec2;
};
template <>
struct ValueTypeOf<Vec3Type> {
    using Type = Vec3;
};
template <>
struct ValueTypeOf<Vec4Type> {
    using Type = Vec4;
};
template <>
struct ValueTypeOf<StringType> {
    using Type = std::string;
};
template <>
struct ValueTypeOf<TextureType> {
    using Type = GpuTexture*;
};

template <int N>
using ValueOf = typename ValueTypeOf<N>::Type;

// IEEE comparison for floats and vectors (a NaN always differs), bytes for strings.
template <typename T>
inline bool ValuesDiffer(const T& a, const T& b) {
    return !(a == b);
}
