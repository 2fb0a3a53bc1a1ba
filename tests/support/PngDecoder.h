#pragma once
// Reads the PNG files the export writes (8-bit RGB, not interlaced) back into
// an image, checking every chunk's CRC: the round-trip half of the encoder's
// tests and the loader of golden images.
#include <cstdint>
#include <string>
#include <vector>

#include "system/RgbImage.h"

namespace PngDecoder {

// False with why in failure when bytes are not such a PNG.
bool Decode(const std::vector<uint8_t>& bytes, RgbImage& image, std::string& failure);
bool ReadFile(const std::string& path, RgbImage& image, std::string& failure);

}  // namespace PngDecoder
