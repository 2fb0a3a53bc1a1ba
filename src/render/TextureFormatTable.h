#pragma once
// OpenGL formats of each TextureFormat code; render layer only.
#include <epoxy/gl.h>

#include "render/TextureFormat.h"

struct TextureFormatGL {
    GLint internalFormat;
    GLenum pixelFormat;
    GLenum pixelType;
    int texelBytes;
};

// The row of format, or null for a code outside the table.
const TextureFormatGL* GetTextureFormatGL(TextureFormat format);
