#include "shaders/GlobalUniformTable.h"

#include <iterator>

#include "graph/NodeType.h"

namespace {

static const GlobalUniformRow Rows[] = {
    {"gTime", FloatType},
    {"gCamera", Mat4Type},
    {"gWorld", Mat4Type},
    {"gView", Mat4Type},
    {"gProjection", Mat4Type},
    {"gTransformation", Mat4Type},
    {"gSkylightCamera", Mat4Type},
    {"gSkylightProjection", Mat4Type},
    {"gSkylightTransformation", Mat4Type},
    {"gSkylightTexture", TextureType},
    {"gSkylightColorTexture", TextureType},
    {"gSkylightTextureSizeRecip", FloatType},
    {"gSkylightDirection", Vec3Type},
    {"gSkylightColor", Vec3Type},
    {"gSkylightAmbient", FloatType},
    {"gSkylightSpread", FloatType},
    {"gSkylightSampleSpread", FloatType},
    {"gRenderTargetSize", Vec2Type},
    {"gRenderTargetSizeRecip", Vec2Type},
    {"gViewportSize", Vec2Type},
    {"gPixelSize", Vec2Type},
    {"gDiffuseColor", Vec4Type},
    {"gAmbientColor", Vec4Type},
    {"gDepthBias", FloatType},
    {"gDepthBufferSource", TextureType},
    {"gGBufferSourceA", TextureType},
    {"gGBufferSampleCount", FloatType},
    {"gSecondaryTexture", TextureType},
    {"gPPGauss", TextureType},
    {"gPPGaussPixelSize", Vec2Type},
    {"gPPGaussRelativeSize", Vec2Type},
};
static_assert(std::size(Rows) == GlobalUniformRowCount, "one row per GlobalUniformIndex");

}  // namespace

int32_t GlobalUniformTable::Find(std::string_view name) {
    for (int32_t index = 0; index < GlobalUniformRowCount; ++index)
        if (name == Rows[index].name) return index;
    return -1;
}

const GlobalUniformRow* GlobalUniformTable::Row(int32_t index) {
    if (index < 0 || index >= GlobalUniformRowCount) return nullptr;
    return &Rows[index];
}
