/*
 * Makes a colour and a depth texture, joins them in one framebuffer and copies its pixels to
 * memory. The constructor settles whether the target is usable, and ReadPixels refuses to touch
 * OpenGL when it is not.
 */
#include "render/OffscreenTarget.h"

#include "render/GpuResourceManager.h"
#include "render/OpenGLAPI.h"
#include "render/TextureFormat.h"
#include "system/Logger.h"

OffscreenTarget::OffscreenTarget(OpenGLAPI& openGL, GpuResourceManager& resources, int widthPx,
                                 int heightPx)
    : gl(openGL), resources(resources), widthPx(widthPx), heightPx(heightPx) {
    if (widthPx <= 0 || heightPx <= 0) {
        LOG_ERROR("Cannot make an off-screen target of %d x %d", widthPx, heightPx);
        return;
    }
    color = resources.CreateTexture(widthPx, heightPx, RGBA8, {}, false, false);
    depth = resources.CreateTexture(widthPx, heightPx, Depth32F, {}, false, false);
    frameBuffer = gl.CreateFrameBuffer(depth->texture, color->texture, 0, false);
    // Tests the framebuffer CreateFrameBuffer has just left bound, so no other bind may come
    // between.
    complete = gl.IsFrameBufferComplete();
}

OffscreenTarget::~OffscreenTarget() {
    if (frameBuffer) gl.DeleteFrameBuffer(frameBuffer);
    resources.FreeTexture(color);
    resources.FreeTexture(depth);
}

bool OffscreenTarget::ReadPixels(std::vector<uint8_t>& rgba) {
    if (!complete) {
        LOG_ERROR("The off-screen target of %d x %d is not complete", widthPx, heightPx);
        return false;
    }
    // The cast makes the whole product size_t, beyond int's range: 1920 x 1080 takes 8,294,400
    // bytes.
    rgba.resize(static_cast<size_t>(widthPx) * heightPx * 4);
    gl.BindFrameBuffer(frameBuffer);
    gl.ReadPixelsRGBA(widthPx, heightPx, rgba.data());
    return true;
}
