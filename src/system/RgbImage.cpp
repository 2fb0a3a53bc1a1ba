/*
 * Flips a bottom-up RGBA readback into a top-down RGB picture, dropping every fourth byte.
 */
#include "system/RgbImage.h"

bool RgbImageFromBottomUpRgba(int widthPx, int heightPx, const std::vector<uint8_t>& rgbaBottomUp,
                              RgbImage& image) {
    // Signs are tested before the cast, since a negative size would turn into a huge size_t.
    if (widthPx <= 0 || heightPx <= 0 ||
        rgbaBottomUp.size() != static_cast<size_t>(widthPx) * heightPx * 4)
        return false;
    image.widthPx = widthPx;
    image.heightPx = heightPx;
    image.pixels.resize(image.RowBytes() * heightPx);
    for (int row = 0; row < heightPx; ++row) {
        // With a height of 3, source rows are read in the order 2, 1, 0.
        const uint8_t* source =
            rgbaBottomUp.data() + static_cast<size_t>(heightPx - 1 - row) * widthPx * 4;
        uint8_t* destination = image.pixels.data() + image.RowBytes() * row;
        for (int x = 0; x < widthPx; ++x, source += 4, destination += 3) {
            destination[0] = source[0];
            destination[1] = source[1];
            destination[2] = source[2];
        }
    }
    return true;
}
