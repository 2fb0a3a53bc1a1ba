#include "document/BytesPerTexel.h"

#include "render/TextureFormat.h"

// Pixel data in a document is laid out as the render layer uploads it.
int32_t BytesPerTexel(int32_t format) {
    return IsTextureFormat(format) ? TexelBytes(static_cast<TextureFormat>(format)) : 0;
}
