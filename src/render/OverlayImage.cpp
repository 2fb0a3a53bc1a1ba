/*
 * Keeps one OpenGL texture in step with the last picture uploaded. Upload makes a new texture when
 * the size changes and otherwise overwrites the pixels in place; a refused picture leaves no
 * texture behind.
 */
#include "render/OverlayImage.h"

#include <epoxy/gl.h>

#include "system/Logger.h"

OverlayImage::~OverlayImage() { Release(); }

void OverlayImage::Release() {
    if (texture != 0) glDeleteTextures(1, &texture);
    texture = 0;
    // With the size at 0, the next valid Upload, whose sides are at least 1, sees a change and
    // makes a texture again.
    width = height = 0;
}

bool OverlayImage::Upload(int newWidth, int newHeight, const std::vector<uint32_t>& pixels) {
    if (newWidth <= 0 || newHeight <= 0 ||
        pixels.size() != static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight)) {
        LOG_ERROR("Cannot show an overlay picture of %d x %d from %zu pixels", newWidth, newHeight,
                  pixels.size());
        Release();
        return false;
    }
    // Named calls only: the texture bindings the renderer caches stay as they are.
    if (newWidth != width || newHeight != height) {
        Release();
        glCreateTextures(GL_TEXTURE_2D, 1, &texture);
        if (texture == 0) {
            LOG_ERROR("Cannot make a texture for an overlay picture of %d x %d", newWidth,
                      newHeight);
            return false;
        }
        // Storage made this way cannot be resized, which is why another size needs a new texture
        // name.
        glTextureStorage2D(texture, 1, GL_RGBA8, newWidth, newHeight);
        glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTextureParameteri(texture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTextureParameteri(texture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        width = newWidth;
        height = newHeight;
    }
    glTextureSubImage2D(texture, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return true;
}
