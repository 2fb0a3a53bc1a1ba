#pragma once
// Encodes an RgbImage as a PNG file through libpng: 8-bit RGB, not
// interlaced, every row with the "sub" filter and zlib's fastest level, which
// on rendered frames beat every other filter choice at that level in both
// time and size. The bytes depend on the pixels only (no time stamp). Files
// are written as OutputFile writes them: a regular file under a temporary name
// renamed when complete, a pipe or a device straight. Only what the export
// writes; it reads nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "system/RgbImage.h"

namespace PngEncoder {

// The file's bytes; empty (logged) for an image that is not well formed.
std::vector<uint8_t> Encode(const RgbImage& image);

// Encodes and writes the file at path (UTF-8); false (logged) on failure.
bool Write(const RgbImage& image, const std::string& path);

// What Encode and Write do, without logging, for threads other than the
// main one: false with the reason in failure. png is reused storage.
bool EncodeInto(const RgbImage& image, std::vector<uint8_t>& png, std::string& failure);
bool WriteFile(const RgbImage& image, const std::string& path, std::vector<uint8_t>& png,
               std::string& failure);

}  // namespace PngEncoder
