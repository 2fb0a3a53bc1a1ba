/*
 * Turns one peak per pixel column into a band mirrored about the lane's middle, by one of two
 * routes. Draw either uploads a picture and adds one textured rectangle, or fills a strip between
 * the thinned outline and its mirror image. Both routes take their half heights from HalfHeight,
 * so they agree on which columns are blank. The picture route keeps a copy of its inputs and
 * uploads again only when one differs.
 */
#include "preview/WaveformDrawing.h"

#include <cmath>

#include "preview/ThinnedPolyline.h"

namespace {

constexpr float TolerancePx = 0.25f;  // how far the shape's outline may stray from a peak
constexpr float QuietPx = 0.25f;      // a column whose half height is less shows nothing

// Half the height a column's peak fills in a lane height high.
float HalfHeight(float peak, float height) {
    // A peak of 0.5 in a lane 40 high reaches 10 px either side of the middle; a peak of 0.01
    // reaches 0.2 px, under QuietPx, and becomes 0.
    const float half = peak * height * 0.5f;
    return half < QuietPx ? 0.0f : half;
}

}  // namespace

std::vector<uint32_t> WaveformDrawing::Picture(const std::vector<float>& columns, int height,
                                               ImU32 color) {
    const size_t width = columns.size();
    std::vector<uint32_t> pixels(width * static_cast<size_t>(std::max(height, 0)), 0u);
    const float middle = static_cast<float>(height) * 0.5f;
    for (size_t column = 0; column < width; ++column) {
        const float half = HalfHeight(columns[column], static_cast<float>(height));
        // With height 4 and peak 0.5, half is 1 and the middle is 2: rows 1 and 2 (centres 1.5 and
        // 2.5) are filled, rows 0 and 3 are not.
        for (int row = 0; row < height; ++row)
            if (std::fabs(static_cast<float>(row) + 0.5f - middle) < half)
                pixels[static_cast<size_t>(row) * width + column] = color;
    }
    return pixels;
}

void WaveformDrawing::Draw(ImDrawList& draw, const std::vector<float>& columns, float left,
                           float top, float height, ImU32 color, bool asPicture) {
    if (columns.empty()) return;
    const int rows = std::max(1, static_cast<int>(std::lround(height)));
    if (asPicture && (columns != pictured || rows != picturedHeight || color != picturedColor)) {
        pictured = columns;
        picturedHeight = rows;
        picturedColor = color;
        // A failed upload clears the copy. Since columns is not empty here, the next Draw as a
        // picture finds a difference and tries again.
        if (!image.Upload(static_cast<int>(columns.size()), rows, Picture(columns, rows, color)))
            pictured.clear();
    }
    if (!asPicture || image.Name() == 0) {
        DrawShape(draw, columns, left, top, height, color);
        return;
    }
    const auto texture = reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(image.Name()));
    draw.AddImage(texture, ImVec2(left, top),
                  ImVec2(left + static_cast<float>(columns.size()), top + height));
}

void WaveformDrawing::DrawShape(ImDrawList& draw, const std::vector<float>& columns, float left,
                                float top, float height, ImU32 color) const {
    // The outline through each column's centre, and out to the lane's ends.
    std::vector<ImVec2> outline;  // x, and half the height there
    outline.reserve(columns.size() + 2);
    outline.emplace_back(left, HalfHeight(columns.front(), height));
    for (size_t column = 0; column < columns.size(); ++column)
        outline.emplace_back(left + static_cast<float>(column) + 0.5f,
                             HalfHeight(columns[column], height));
    outline.emplace_back(left + static_cast<float>(columns.size()),
                         HalfHeight(columns.back(), height));
    const std::vector<ImVec2> corners = ThinnedGraph(outline, TolerancePx);
    const float middle = top + height * 0.5f;
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    // Each corner writes two vertices and each gap between corners six indices, so 3 corners
    // reserve 6 and 12. The loops below must write exactly these counts.
    draw.PrimReserve(static_cast<int>(corners.size() - 1) * 6,
                     static_cast<int>(corners.size()) * 2);
    const unsigned first = draw._VtxCurrentIdx;  // read after PrimReserve: it may start a new block
    for (const ImVec2& corner : corners) {
        draw.PrimWriteVtx(ImVec2(corner.x, middle - corner.y), white, color);
        draw.PrimWriteVtx(ImVec2(corner.x, middle + corner.y), white, color);
    }
    for (unsigned i = 0; i + 1 < corners.size(); ++i) {
        const unsigned upper = first + 2 * i, lower = upper + 1;
        for (unsigned index : {upper, lower, lower + 2, upper, lower + 2, upper + 2})
            draw.PrimWriteIdx(static_cast<ImDrawIdx>(index));
    }
}
