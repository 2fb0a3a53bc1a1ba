#pragma once
// Texture format codes shared by the render layer and the document loader.
// Pixel data always holds blue, green, red, alpha in that order (depth: one
// value). Codes outside the table (the loader passes NoTextureFormat for an
// unknown name) have no OpenGL formats: such a texture gets a name but no image.
enum TextureFormat : int {
    NoTextureFormat = -1,
    RGBA8 = 0,
    RGBA16 = 1,
    RGBA16F = 2,
    RGBA32F = 3,
    Depth32F = 4,
    TextureFormatCount = 5,
};

inline bool IsTextureFormat(int format) { return format >= 0 && format < TextureFormatCount; }

// Bytes of one texel of format, 0 for a code outside the table.
int TexelBytes(TextureFormat format);
