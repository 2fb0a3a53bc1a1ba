#pragma once
// Decodes a PNG or JPEG file's bytes into the pixels of an "RGBA8" texture:
// blue, green, red, alpha per texel, the picture's bottom row first, so that
// texture coordinate v = 0 is the bottom of the picture as modelling programs
// (and Assimp's output) have it. The size is checked against the loader's
// texture limits from the file's header, before any pixel memory is taken.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width × height × 4 bytes
};

namespace PictureDecoder {

// True when bytes start like a PNG or a JPEG file.
bool IsPng(const uint8_t* bytes, size_t size);
bool IsJpeg(const uint8_t* bytes, size_t size);

// False with the reason in problem ("not a PNG file", "4096 x 20000 texels
// exceed...") when the bytes are neither, broken, or too large a texture.
bool Decode(const uint8_t* bytes, size_t size, Picture& picture, std::string& problem);

}  // namespace PictureDecoder
