// The row accessor of the GlobalUniforms record.
#include <gtest/gtest.h>

#include "render/GlobalUniforms.h"
#include "render/GpuTexture.h"

namespace {

// Looks global uniforms up by row number and checks that each answer has the right type and points
// at the right member of the record passed in. The table pairs sampled row numbers with expected
// types and with lambdas that take the member's address from a given record, so it holds no
// pointers of its own. One test compares these samples and another walks all rows for order and
// bounds. The rest cover the zero start, numbers outside the table and the lookup of textures.
struct RowCase {
    int index;
    NodeType type;
    const void* (*field)(const GlobalUniforms&);
};

const RowCase rowCases[] = {
    {0, FloatType, [](const GlobalUniforms& g) -> const void* { return &g.gTime; }},
    {1, Mat4Type, [](const GlobalUniforms& g) -> const void* { return &g.gCamera; }},
    {8, Mat4Type,
     [](const GlobalUniforms& g) -> const void* { return &g.gSkylightTransformation; }},
    {9, TextureType, [](const GlobalUniforms& g) -> const void* { return &g.gSkylightTexture; }},
    {12, Vec3Type, [](const GlobalUniforms& g) -> const void* { return &g.gSkylightDirection; }},
    {17, Vec2Type, [](const GlobalUniforms& g) -> const void* { return &g.gRenderTargetSize; }},
    {21, Vec4Type, [](const GlobalUniforms& g) -> const void* { return &g.gDiffuseColor; }},
    {26, FloatType, [](const GlobalUniforms& g) -> const void* { return &g.gGBufferSampleCount; }},
    {28, TextureType, [](const GlobalUniforms& g) -> const void* { return &g.gPPGauss; }},
    {30, Vec2Type, [](const GlobalUniforms& g) -> const void* { return &g.gPPGaussRelativeSize; }},
};

}  // namespace

TEST(GlobalUniforms, RowsPointAtTheirFields) {
    GlobalUniforms globals;
    for (const RowCase& row : rowCases) {
        GlobalUniformField field = GetGlobalUniform(globals, row.index);
        EXPECT_EQ(field.type, row.type) << row.index;
        EXPECT_EQ(field.data, row.field(globals)) << row.index;
    }
}

// Rising addresses from row 0 to the last mean that no two rows share a field, including the rows
// that rowCases leaves out.
TEST(GlobalUniforms, EveryRowHasItsOwnPlace) {
    GlobalUniforms globals;
    const char* start = reinterpret_cast<const char*>(&globals);
    const char* previous = nullptr;
    for (int index = 0; index < GlobalUniformCount; ++index) {
        const char* data = static_cast<const char*>(GetGlobalUniform(globals, index).data);
        ASSERT_GE(data, start);
        ASSERT_LT(data, start + sizeof(GlobalUniforms));
        if (previous) {
            EXPECT_GT(data, previous) << index;  // rows in record order
        }
        previous = data;
    }
}

TEST(GlobalUniforms, StartsAtZero) {
    GlobalUniforms globals;
    EXPECT_EQ(globals.gTime, 0.0f);
    EXPECT_EQ(globals.gCamera, Mat4());
    EXPECT_EQ(globals.gSkylightColor, Vec3());
    EXPECT_EQ(globals.gPPGauss, nullptr);
}

TEST(GlobalUniforms, RowsOutsideTheTableHaveNoField) {
    GlobalUniforms globals;
    // Just below the range, just past it and far beyond: -1 catches a check of the upper bound
    // alone, GlobalUniformCount an off-by-one.
    for (int index : {-1, GlobalUniformCount, 1000}) {
        GlobalUniformField field = GetGlobalUniform(globals, index);
        EXPECT_EQ(field.type, VoidType);
        EXPECT_EQ(field.data, nullptr);
        EXPECT_EQ(GetGlobalTexture(globals, index), nullptr);
    }
}

TEST(GlobalUniforms, TextureRowsGiveTheirTexture) {
    GlobalUniforms globals;
    GpuTexture texture;
    globals.gSecondaryTexture = &texture;
    // Only the address is compared, so an otherwise unused GpuTexture will do.
    EXPECT_EQ(GetGlobalTexture(globals, 27), &texture);
    EXPECT_EQ(GetGlobalTexture(globals, 24), nullptr);
    EXPECT_EQ(GetGlobalTexture(globals, 26), nullptr);  // a float row
}
