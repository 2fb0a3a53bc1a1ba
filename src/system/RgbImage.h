#pragma once
// One exported picture: 8-bit red, green, blue per pixel, rows stored top row
// first, as PNG files and raw video frames want them. No alpha: the window
// never shows the framebuffer's alpha, so neither does an export.
#include <cstddef>
#include <cstdint>
#include <vector>

struct RgbImage {
    static constexpr int BytesPerPixel = 3;

    int widthPx = 0;
    int heightPx = 0;
    std::vector<uint8_t> pixels;  // widthPx × heightPx × 3 bytes

    size_t RowBytes() const { return static_cast<size_t>(widthPx) * BytesPerPixel; }
    bool IsWellFormed() const {
        return widthPx > 0 && heightPx > 0 && pixels.size() == RowBytes() * heightPx;
    }
};

// Converts what OpenGL reads back (RGBA, bottom row first) into image, reusing
// its storage. False, image unchanged, unless rgbaBottomUp holds
// widthPx × heightPx × 4 bytes.
bool RgbImageFromBottomUpRgba(int widthPx, int heightPx, const std::vector<uint8_t>& rgbaBottomUp,
                              RgbImage& image);
