#pragma once
// Encodes an RgbImage as a PNG file: 8-bit RGB, not interlaced, each row with
// the filter that makes it smallest by the usual sum-of-differences guess, the
// whole image in one zlib stream. Only what the export writes; it reads nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "export/RgbImage.h"

namespace PngEncoder {

// The file's bytes; empty (logged) for an image that is not well formed.
std::vector<uint8_t> Encode(const RgbImage& image);

// Encodes and writes the file at path (UTF-8); false (logged) on failure.
bool Write(const RgbImage& image, const std::string& path);

}  // namespace PngEncoder
