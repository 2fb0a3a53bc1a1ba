/*
 * Holds the global uniform table to its contract: an index gives a row with a name and a required
 * type, the name leads back to the same index, and the GlobalUniforms record has a field of that
 * type at that index. Row answers null and Find answers -1 for anything outside the table.
 */
#include <gtest/gtest.h>

#include "graph/NodeType.h"
#include "render/GlobalUniforms.h"
#include "shaders/GlobalUniformTable.h"

namespace {

// One expected row, checked in both directions: index to name and name to index.
struct RowCase {
    int32_t index;
    const char* name;
    int32_t requiredType;
};

// The ends of the table and every row whose type differs from its neighbours.
const RowCase Cases[] = {
    {GlobalTime, "gTime", FloatType},
    {GlobalCamera, "gCamera", Mat4Type},
    {GlobalSkylightTransformation, "gSkylightTransformation", Mat4Type},
    {GlobalSkylightTexture, "gSkylightTexture", TextureType},
    {GlobalSkylightColorTexture, "gSkylightColorTexture", TextureType},
    {GlobalSkylightTextureSizeRecip, "gSkylightTextureSizeRecip", FloatType},
    {GlobalSkylightColor, "gSkylightColor", Vec3Type},
    {GlobalRenderTargetSize, "gRenderTargetSize", Vec2Type},
    {GlobalDiffuseColor, "gDiffuseColor", Vec4Type},
    {GlobalAmbientColor, "gAmbientColor", Vec4Type},
    {GlobalDepthBufferSource, "gDepthBufferSource", TextureType},
    {GlobalGBufferSampleCount, "gGBufferSampleCount", FloatType},
    {GlobalPPGauss, "gPPGauss", TextureType},
    {GlobalPPGaussRelativeSize, "gPPGaussRelativeSize", Vec2Type},
};

TEST(GlobalUniformTable, RowsCarryNameAndRequiredType) {
    for (const RowCase& c : Cases) {
        SCOPED_TRACE(c.name);
        const GlobalUniformRow* row = GlobalUniformTable::Row(c.index);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->name, c.name);
        EXPECT_EQ(row->requiredType, c.requiredType);
        EXPECT_EQ(GlobalUniformTable::Find(c.name), c.index);
    }
}

TEST(GlobalUniformTable, HasThirtyOneRowsWithDistinctNames) {
    EXPECT_EQ(GlobalUniformRowCount, 31);
    // Rows use indices 0 to 30, so 31 is the first value that cannot be mistaken for a row.
    EXPECT_EQ(NodeBoundUniformIndex, 31);
    // This also proves the names distinct: if two rows shared one, Find would give the same index
    // for both and one of them would fail.
    for (int32_t index = 0; index < GlobalUniformRowCount; ++index)
        EXPECT_EQ(GlobalUniformTable::Find(GlobalUniformTable::Row(index)->name), index);
}

TEST(GlobalUniformTable, FindMatchesExactly) {
    EXPECT_EQ(GlobalUniformTable::Find("gtime"), -1);
    EXPECT_EQ(GlobalUniformTable::Find("gTim"), -1);
    EXPECT_EQ(GlobalUniformTable::Find("gTimeX"), -1);
    EXPECT_EQ(GlobalUniformTable::Find(""), -1);
    // The view is six characters long, gTime and a zero byte. A comparison that stopped at the
    // zero, as C string functions do, would match it by mistake.
    EXPECT_EQ(GlobalUniformTable::Find(std::string_view("gTime\0", 6)), -1);
}

TEST(GlobalUniformTable, RowOutsideTheTableIsNull) {
    EXPECT_EQ(GlobalUniformTable::Row(-1), nullptr);
    EXPECT_EQ(GlobalUniformTable::Row(NodeBoundUniformIndex), nullptr);
}

// The render layer's record must keep one field per row, in row order.
TEST(GlobalUniformTable, RecordFieldsFollowTheRows) {
    // Stops the test on a mismatch, because the loop uses one count to index both the table and
    // the record.
    ASSERT_EQ(GlobalUniformCount, GlobalUniformRowCount);
    GlobalUniforms globals;
    for (int32_t index = 0; index < GlobalUniformRowCount; ++index) {
        SCOPED_TRACE(GlobalUniformTable::Row(index)->name);
        // Only the type is compared, so a record with nothing filled in is enough.
        EXPECT_EQ(GetGlobalUniform(globals, index).type,
                  GlobalUniformTable::Row(index)->requiredType);
    }
}

}  // namespace
