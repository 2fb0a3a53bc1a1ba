#pragma once
// Limits on a "Texture" payload. Its size comes from the file, so it is bounded
// before the pixel buffer is allocated.
#include <cstdint>

constexpr int32_t MaxTextureSide = 16384;              // texels
constexpr int64_t MaxTextureBytes = int64_t(1) << 30;  // 16384 × 16384 RGBA8
