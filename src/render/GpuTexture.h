#pragma once
// The engine's record of one OpenGL texture. A plain record owned by whoever
// made it and released with GpuResourceManager::FreeTexture, which also frees
// the pixel data it holds.
#include <cstdint>
#include <vector>

#include "render/TextureFormat.h"

struct GpuTexture {
    TextureFormat format = NoTextureFormat;
    int width = 0;  // pixels
    int height = 0;
    std::vector<uint8_t> data;  // the pixels it was made from; empty for none
    int dataBytes = 0;          // width × height × texel bytes while data is held, else 0
    unsigned texture = 0;       // OpenGL name
    bool multisample = false;   // a GL_TEXTURE_2D_MULTISAMPLE texture
};
