#include "render/OffscreenTarget.h"

#include <GL/glew.h>

#include <algorithm>

#include "app/EngineServices.h"
#include "render/GpuResourceManager.h"
#include "render/OpenGLAPI.h"
#include "render/TextureFormat.h"
#include "system/Logger.h"

OffscreenTarget::OffscreenTarget(int widthPx, int heightPx) : widthPx(widthPx), heightPx(heightPx) {
    GpuResourceManager* resources = EngineServices::gpuResources;
    OpenGLAPI* gl = EngineServices::openGL;
    if (!resources || !gl || widthPx <= 0 || heightPx <= 0) {
        LOG_ERROR("Cannot make an off-screen target of %d x %d", widthPx, heightPx);
        return;
    }
    color = resources->CreateTexture(widthPx, heightPx, RGBA8, {}, false, false);
    depth = resources->CreateTexture(widthPx, heightPx, Depth32F, {}, false, false);
    frameBuffer = gl->CreateFrameBuffer(depth->texture, color->texture, 0, false);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

OffscreenTarget::~OffscreenTarget() {
    if (!EngineServices::openGL || !EngineServices::gpuResources) return;
    if (frameBuffer) EngineServices::openGL->DeleteFrameBuffer(frameBuffer);
    EngineServices::gpuResources->FreeTexture(color);
    EngineServices::gpuResources->FreeTexture(depth);
}

int OffscreenTarget::MaxSidePx() {
    GLint textureSide = 0, frameBufferWidth = 0, frameBufferHeight = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSide);
    glGetIntegerv(GL_MAX_FRAMEBUFFER_WIDTH, &frameBufferWidth);
    glGetIntegerv(GL_MAX_FRAMEBUFFER_HEIGHT, &frameBufferHeight);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return std::min({textureSide, frameBufferWidth, frameBufferHeight, viewport[0], viewport[1]});
}

bool OffscreenTarget::ReadPixels(std::vector<uint8_t>& rgba) {
    if (!complete) {
        LOG_ERROR("The off-screen target of %d x %d is not complete", widthPx, heightPx);
        return false;
    }
    rgba.resize(static_cast<size_t>(widthPx) * heightPx * 4);
    EngineServices::openGL->BindFrameBuffer(frameBuffer);
    // RGBA rows are whole words, so the default pack alignment of 4 adds no padding.
    glReadPixels(0, 0, widthPx, heightPx, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return true;
}
