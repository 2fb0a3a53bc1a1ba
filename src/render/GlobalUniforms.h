#pragma once
// The current value of every engine-wide ("global") uniform, one field per row
// of the global uniform table and in its order: field i carries row i (both
// come from the list in GlobalUniformList.h). Each
// movie owns one record; render targets, scene, camera, drawables and the
// post-processing write it, passes read it. Every field starts at zero (every
// texture none). It owns nothing: the textures belong to whoever made them.
#include <cstddef>
#include <cstdint>

#include "math/Mat4.h"
#include "math/Vec.h"
#include "graph/NodeType.h"
#include "render/GlobalUniformList.h"

struct GpuTexture;

// The C++ type that holds a value of a global uniform's NodeType.
template <NodeType type>
struct GlobalValue;
template <>
struct GlobalValue<FloatType> {
    using Type = float;
};
template <>
struct GlobalValue<Vec2Type> {
    using Type = Vec2;
};
template <>
struct GlobalValue<Vec3Type> {
    using Type = Vec3;
};
template <>
struct GlobalValue<Vec4Type> {
    using Type = Vec4;
};
template <>
struct GlobalValue<Mat4Type> {
    using Type = Mat4;
};
template <>
struct GlobalValue<TextureType> {
    using Type = GpuTexture*;
};

struct GlobalUniforms {
#define CADENCE_GLOBAL_FIELD(name, type) GlobalValue<type>::Type g##name{};
    CADENCE_GLOBAL_UNIFORMS(CADENCE_GLOBAL_FIELD)
#undef CADENCE_GLOBAL_FIELD
};

// One row of the record seen from outside: its value type code (FloatType,
// Vec2Type, Vec3Type, Vec4Type, Mat4Type or TextureType) and where its value
// lives. A texture row's data points at the GpuTexture* field.
struct GlobalUniformField {
    NodeType type;
    const void* data;
};

#define CADENCE_GLOBAL_COUNT(name, type) +1
constexpr int GlobalUniformCount = 0 CADENCE_GLOBAL_UNIFORMS(CADENCE_GLOBAL_COUNT);
#undef CADENCE_GLOBAL_COUNT

// A row of the global uniform table: the GLSL name a stub declares ("gTime"),
// the value type a declaration must have, and where the record keeps the value.
struct GlobalUniformRow {
    const char* name;
    int32_t requiredType;  // NodeType code: float, vec2, vec3, vec4, mat4 or texture
    size_t offset;         // of the field in GlobalUniforms
};

// Row index of the table, or null outside 0 to GlobalUniformCount - 1.
const GlobalUniformRow* GetGlobalUniformRow(int index);

// The field of row index, or {VoidType, nullptr} outside the table.
GlobalUniformField GetGlobalUniform(const GlobalUniforms& globals, int index);
// The texture of a texture row; null for none and for any other row.
GpuTexture* GetGlobalTexture(const GlobalUniforms& globals, int index);
