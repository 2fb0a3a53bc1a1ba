#pragma once
// The current value of every engine-wide ("global") uniform, one field per row
// of the global uniform table and in its order: field i carries row i. Each
// movie owns one record; render targets, scene, camera, drawables and the
// post-processing write it, passes read it. Every field starts at zero (every
// texture none). It owns nothing: the textures belong to whoever made them.
#include <cstddef>
#include <cstdint>

#include "math/Mat4.h"
#include "math/Vec.h"
#include "graph/NodeType.h"

struct GpuTexture;

struct GlobalUniforms {
    float gTime = 0;                         // 0: no engine value
    Mat4 gCamera;                            // 1: view matrix of the current pass
    Mat4 gWorld;                             // 2: object-to-world matrix
    Mat4 gView;                              // 3: gCamera · gWorld
    Mat4 gProjection;                        // 4: projection of the current pass
    Mat4 gTransformation;                    // 5: gProjection · gCamera · gWorld
    Mat4 gSkylightCamera;                    // 6: sky-light view
    Mat4 gSkylightProjection;                // 7: sky-light projection
    Mat4 gSkylightTransformation;            // 8: gSkylightProjection · gSkylightCamera · gWorld
    GpuTexture* gSkylightTexture = nullptr;  // 9: shadow map depth
    GpuTexture* gSkylightColorTexture = nullptr;  // 10: shadow map colour
    float gSkylightTextureSizeRecip = 0;          // 11: 1 / shadow map size
    Vec3 gSkylightDirection;                      // 12
    Vec3 gSkylightColor;                          // 13
    float gSkylightAmbient = 0;                   // 14
    float gSkylightSpread = 0;                    // 15
    float gSkylightSampleSpread = 0;              // 16
    Vec2 gRenderTargetSize;                       // 17: pixels of the bound off-screen target
    Vec2 gRenderTargetSizeRecip;                  // 18
    Vec2 gViewportSize;                           // 19: no engine value
    Vec2 gPixelSize;                              // 20: no engine value
    Vec4 gDiffuseColor;                           // 21: no engine value
    Vec4 gAmbientColor;                           // 22: no engine value
    float gDepthBias = 0;                         // 23: no engine value
    GpuTexture* gDepthBufferSource = nullptr;     // 24: G-buffer depth after BindScreen
    GpuTexture* gGBufferSourceA = nullptr;        // 25: G-buffer colour after BindScreen
    float gGBufferSampleCount = 0;                // 26: samples of the bound target
    GpuTexture* gSecondaryTexture = nullptr;      // 27
    GpuTexture* gPPGauss = nullptr;               // 28: post texture the blur step reads
    Vec2 gPPGaussPixelSize;                       // 29
    Vec2 gPPGaussRelativeSize;                    // 30: fraction of a post texture the blur uses
};

// One row of the record seen from outside: its value type code (FloatType,
// Vec2Type, Vec3Type, Vec4Type, Mat4Type or TextureType) and where its value
// lives. A texture row's data points at the GpuTexture* field.
struct GlobalUniformField {
    NodeType type;
    const void* data;
};

constexpr int GlobalUniformCount = 31;

// A row of the global uniform table: the GLSL name a stub declares ("gTime"),
// the value type a declaration must have, and where the record keeps the value.
struct GlobalUniformRow {
    const char* name;
    int32_t requiredType;  // NodeType code: float, vec2, vec3, vec4, mat4 or texture
    size_t offset;         // of the field in GlobalUniforms
};

// Row index of the table, or null outside 0 to 30.
const GlobalUniformRow* GetGlobalUniformRow(int index);

// The field of row index, or {VoidType, nullptr} outside 0 to 30.
GlobalUniformField GetGlobalUniform(const GlobalUniforms& globals, int index);
// The texture of a texture row; null for none and for any other row.
GpuTexture* GetGlobalTexture(const GlobalUniforms& globals, int index);
