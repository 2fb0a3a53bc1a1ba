/*
 * Looks up a format code in one fixed table, for OpenGL formats and texel size alike.
 */
#include "render/TextureFormat.h"

#include "render/TextureFormatTable.h"

namespace {

// Rows stand in the order of the codes, which index them. texelBytes is channels times channel
// size: RGBA16F has 4 half floats of 2 bytes, so 8.
static const TextureFormatGL textureFormats[] = {
    {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 4},                   // RGBA8
    {GL_RGBA16, GL_BGRA, GL_UNSIGNED_SHORT, 8},                // RGBA16
    {GL_RGBA16F, GL_BGRA, GL_HALF_FLOAT, 8},                   // RGBA16F
    {GL_RGBA32F, GL_BGRA, GL_FLOAT, 16},                       // RGBA32F
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4},  // Depth32F
};
static_assert(sizeof(textureFormats) / sizeof(textureFormats[0]) == TextureFormatCount,
              "one row per texture format");

}  // namespace

const TextureFormatGL* GetTextureFormatGL(TextureFormat format) {
    // The range test keeps NoTextureFormat, -1, from indexing before the table.
    return IsTextureFormat(format) ? &textureFormats[format] : nullptr;
}

int TexelBytes(TextureFormat format) {
    const TextureFormatGL* row = GetTextureFormatGL(format);
    return row ? row->texelBytes : 0;
}
