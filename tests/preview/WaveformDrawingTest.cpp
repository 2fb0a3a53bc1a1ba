// The music lane's waveform: each pixel column filled to its own peak about
// the lane's middle, and, with a GL context, drawn as one picture that is made
// again only when the peaks change.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <vector>

#include "preview/WaveformDrawing.h"
#include "support/GLTestContext.h"
#include "support/HeadlessImGui.h"

namespace {

const ImU32 Wave = IM_COL32(120, 210, 140, 255);

// The rows of a column of picture (width columns) that hold the colour.
std::vector<int> FilledRows(const std::vector<uint32_t>& picture, size_t width, size_t column) {
    std::vector<int> rows;
    for (size_t row = 0; row * width < picture.size(); ++row)
        if (picture[row * width + column] == Wave) rows.push_back(static_cast<int>(row));
        else EXPECT_EQ(picture[row * width + column], 0u);
    return rows;
}

TEST(WaveformDrawing, EachColumnIsFilledToItsPeakAboutTheMiddle) {
    struct Case {
        float peak;
        int firstRow, lastRow;  // of 20; firstRow > lastRow: nothing
    } cases[] = {
        {1.0f, 0, 19}, {0.5f, 5, 14}, {0.1f, 9, 10},
        {0.0f, 1, 0},  {0.02f, 1, 0},  // half a row's height or less at the middle shows nothing
        {0.94f, 1, 18}};
    std::vector<float> columns;
    for (const Case& c : cases) columns.push_back(c.peak);
    const std::vector<uint32_t> picture = WaveformDrawing::Picture(columns, 20, Wave);
    ASSERT_EQ(picture.size(), columns.size() * 20);
    for (size_t column = 0; column < columns.size(); ++column) {
        SCOPED_TRACE(columns[column]);
        std::vector<int> expected;
        for (int row = cases[column].firstRow; row <= cases[column].lastRow; ++row)
            expected.push_back(row);
        EXPECT_EQ(FilledRows(picture, columns.size(), column), expected);
    }
}

class WaveformPictureTest : public GLTest {};

std::vector<uint32_t> TextureContents(const OverlayImage& image) {
    return ReadTexture(image.Name(), image.Width(), image.Height());
}

TEST_F(WaveformPictureTest, IsOneTexturedRectangleThatFollowsThePeaks) {
    HeadlessImGui imgui(640.0f, 360.0f);
    WaveformDrawing waveform;
    std::vector<float> columns(300);
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i] = static_cast<float>((i * 37) % 100) / 100.0f;  // a jagged outline
    // The vertices drawn, and the texture of the last command that draws any.
    auto draw = [&](bool asPicture, int& vertices, ImTextureID& texture) {
        imgui.Frame([&] {
            ImDrawList* list = ImGui::GetForegroundDrawList();
            const int before = list->VtxBuffer.Size;
            waveform.Draw(*list, columns, 10.0f, 300.0f, 20.0f, Wave, asPicture);
            vertices = list->VtxBuffer.Size - before;
            for (const ImDrawCmd& command : list->CmdBuffer)
                if (command.ElemCount > 0) texture = command.TextureId;
        });
    };
    int vertices = 0;
    ImTextureID texture = nullptr;
    draw(true, vertices, texture);
    const unsigned name = waveform.Image().Name();
    ASSERT_NE(name, 0u);
    EXPECT_EQ(vertices, 4);
    EXPECT_EQ(texture, reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(name)));
    EXPECT_EQ(TextureContents(waveform.Image()), WaveformDrawing::Picture(columns, 20, Wave));

    columns[7] = 1.0f;
    draw(true, vertices, texture);
    EXPECT_EQ(waveform.Image().Name(), name);
    EXPECT_EQ(TextureContents(waveform.Image()), WaveformDrawing::Picture(columns, 20, Wave));

    // Without a picture, a shape: vertices, and the font atlas's white pixel.
    draw(false, vertices, texture);
    EXPECT_GT(vertices, 4);
    EXPECT_EQ(texture, ImGui::GetIO().Fonts->TexID);
}

}  // namespace
