#pragma once
// How the music lane's waveform reaches the screen: a peak (0 to 1) for each
// pixel column, mirrored about the lane's middle. Where the overlay is drawn
// with OpenGL it is one picture, made again only when the peaks or the lane
// change, so the software renderer shades one rectangle instead of a thin
// triangle or two per column (the most expensive part of the overlay).
// Without a GL context (the panel tests) it is one filled shape with a corner
// where its outline bends. Either way a column is filled to its own peak.
// It computes no peaks: the timeline does.
#include <imgui.h>

#include <cstdint>
#include <vector>

#include "render/OverlayImage.h"

class WaveformDrawing {
public:
    // Draws columns, one a pixel from left, in the lane from top and height
    // high; as a picture when asPicture (a GL context is current).
    void Draw(ImDrawList& draw, const std::vector<float>& columns, float left, float top,
              float height, ImU32 color, bool asPicture);

    // The picture's pixels for columns in a lane height pixels high (rows from
    // the top): a pixel is color when its centre lies within the column's peak.
    static std::vector<uint32_t> Picture(const std::vector<float>& columns, int height,
                                         ImU32 color);
    const OverlayImage& Image() const { return image; }

private:
    void DrawShape(ImDrawList& draw, const std::vector<float>& columns, float left, float top,
                   float height, ImU32 color) const;

    OverlayImage image;
    // What the picture shows: made again when one of these changes.
    std::vector<float> pictured;
    int picturedHeight = 0;
    ImU32 picturedColor = 0;
};
