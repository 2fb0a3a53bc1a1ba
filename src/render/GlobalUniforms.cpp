#include "render/GlobalUniforms.h"

#include <cstddef>
#include <cstdint>

namespace {

#define CADENCE_GLOBAL(type, field) \
    { #field, type, offsetof(GlobalUniforms, field) }

// The global uniform table: row i is named like field i of the record.
static const GlobalUniformRow rows[] = {
    CADENCE_GLOBAL(FloatType, gTime),
    CADENCE_GLOBAL(Mat4Type, gCamera),
    CADENCE_GLOBAL(Mat4Type, gWorld),
    CADENCE_GLOBAL(Mat4Type, gView),
    CADENCE_GLOBAL(Mat4Type, gProjection),
    CADENCE_GLOBAL(Mat4Type, gTransformation),
    CADENCE_GLOBAL(Mat4Type, gSkylightCamera),
    CADENCE_GLOBAL(Mat4Type, gSkylightProjection),
    CADENCE_GLOBAL(Mat4Type, gSkylightTransformation),
    CADENCE_GLOBAL(TextureType, gSkylightTexture),
    CADENCE_GLOBAL(TextureType, gSkylightColorTexture),
    CADENCE_GLOBAL(FloatType, gSkylightTextureSizeRecip),
    CADENCE_GLOBAL(Vec3Type, gSkylightDirection),
    CADENCE_GLOBAL(Vec3Type, gSkylightColor),
    CADENCE_GLOBAL(FloatType, gSkylightAmbient),
    CADENCE_GLOBAL(FloatType, gSkylightSpread),
    CADENCE_GLOBAL(FloatType, gSkylightSampleSpread),
    CADENCE_GLOBAL(Vec2Type, gRenderTargetSize),
    CADENCE_GLOBAL(Vec2Type, gRenderTargetSizeRecip),
    CADENCE_GLOBAL(Vec2Type, gViewportSize),
    CADENCE_GLOBAL(Vec2Type, gPixelSize),
    CADENCE_GLOBAL(Vec4Type, gDiffuseColor),
    CADENCE_GLOBAL(Vec4Type, gAmbientColor),
    CADENCE_GLOBAL(FloatType, gDepthBias),
    CADENCE_GLOBAL(TextureType, gDepthBufferSource),
    CADENCE_GLOBAL(TextureType, gGBufferSourceA),
    CADENCE_GLOBAL(FloatType, gGBufferSampleCount),
    CADENCE_GLOBAL(TextureType, gSecondaryTexture),
    CADENCE_GLOBAL(TextureType, gPPGauss),
    CADENCE_GLOBAL(Vec2Type, gPPGaussPixelSize),
    CADENCE_GLOBAL(Vec2Type, gPPGaussRelativeSize),
};

#undef CADENCE_GLOBAL

static_assert(sizeof(rows) / sizeof(rows[0]) == GlobalUniformCount, "one row per field");

}  // namespace

const GlobalUniformRow* GetGlobalUniformRow(int index) {
    return index >= 0 && index < GlobalUniformCount ? &rows[index] : nullptr;
}

GlobalUniformField GetGlobalUniform(const GlobalUniforms& globals, int index) {
    const GlobalUniformRow* row = GetGlobalUniformRow(index);
    if (!row) return {VoidType, nullptr};
    return {static_cast<NodeType>(row->requiredType),
            reinterpret_cast<const uint8_t*>(&globals) + row->offset};
}

GpuTexture* GetGlobalTexture(const GlobalUniforms& globals, int index) {
    GlobalUniformField field = GetGlobalUniform(globals, index);
    if (field.type != TextureType) return nullptr;
    return *static_cast<GpuTexture* const*>(field.data);
}
