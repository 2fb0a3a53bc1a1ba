/*
 * Makes, resizes and binds the renderer's off-screen framebuffers. Sizing goes through SetSize,
 * which the constructor calls too: it frees the screen-size targets and builds them again, but
 * makes the shadow framebuffer only once. The Bind methods then point OpenGL at one target and
 * rewrite the shared globals to match, clearing the G-buffer sources while scenes or shadows are
 * drawn. BindScreen writes just those two sources, so the remaining globals are those of the
 * target bound before it.
 */
#include "render/RenderTargets.h"

#include "render/GlobalUniforms.h"
#include "render/GpuResourceManager.h"
#include "render/OpenGLAPI.h"
#include "render/TextureFormat.h"

namespace {

// 0 is OpenGL's name for no texture, which is what a missing texture yields.
unsigned NameOf(const GpuTexture* texture) { return texture ? texture->texture : 0; }

}  // namespace

RenderTargets::RenderTargets(OpenGLAPI& openGL, GpuResourceManager& resources, Vec2 size,
                             int shadowMapSize)
    : gl(openGL), resources(resources), shadowMapSize(shadowMapSize) {
    // size is still (0, 0) here, so any other size gets past SetSize's equality test and makes the
    // first targets.
    SetSize(size);
}

RenderTargets::~RenderTargets() {
    ReleaseScreenTargets();
    if (shadowFrameBuffer) gl.DeleteFrameBuffer(shadowFrameBuffer);
    resources.FreeTexture(shadowDepth);
    resources.FreeTexture(shadowColor);
}

// Render targets are never filled from the CPU, never repeat and have no mipmaps.
GpuTexture* RenderTargets::CreateTarget(int width, int height, TextureFormat format,
                                        bool multisample) {
    return resources.CreateTexture(width, height, format, {}, multisample, false);
}

void RenderTargets::ReleaseScreenTargets() {
    // The members are visited by address so that the loop can reset them too: no freed name or
    // pointer stays behind to be released twice.
    for (unsigned* frameBuffer : {&gBufferFrameBuffer, &secondaryFrameBuffer, &postFrameBuffers[0],
                                  &postFrameBuffers[1], &postFrameBuffers[2]}) {
        if (*frameBuffer) gl.DeleteFrameBuffer(*frameBuffer);
        *frameBuffer = 0;
    }
    for (GpuTexture** texture : {&gBufferDepth, &gBufferColor, &secondaryTexture, &postTextures[0],
                                 &postTextures[1], &postTextures[2]}) {
        resources.FreeTexture(*texture);
        *texture = nullptr;
    }
}

void RenderTargets::SetSize(Vec2 newSize) {
    if (newSize == size) return;
    // Globals written by an earlier bind still point at the freed textures until the next
    // BindGBuffer or BindShadowMap overwrites them.
    ReleaseScreenTargets();
    size = newSize;
    int width = static_cast<int>(size.x), height = static_cast<int>(size.y);

    gBufferDepth = CreateTarget(width, height, Depth32F, true);
    gBufferColor = CreateTarget(width, height, RGBA16F, true);
    gBufferFrameBuffer = gl.CreateFrameBuffer(NameOf(gBufferDepth), NameOf(gBufferColor), 0, true);

    secondaryTexture = CreateTarget(width, height, RGBA16F, false);
    secondaryFrameBuffer = gl.CreateFrameBuffer(0, NameOf(secondaryTexture), 0, false);

    if (!shadowFrameBuffer) {
        // The colour comes with the first draw that fills it: most productions
        // never read it, and the driver clears every new texture's memory.
        shadowDepth = CreateTarget(shadowMapSize, shadowMapSize, Depth32F, false);
        shadowFrameBuffer = gl.CreateFrameBuffer(NameOf(shadowDepth), 0, 0, false);
        // The framebuffer has only depth at this point; colour writes go off in step with
        // shadowColorDrawn, which DrawShadowColor compares against.
        gl.SetColorDrawn(shadowFrameBuffer, false);
        shadowColorDrawn = false;
    }

    for (int i = 0; i < PostBufferCount; ++i) {
        postTextures[i] = CreateTarget(width, height, RGBA16F, false);
        postFrameBuffers[i] = gl.CreateFrameBuffer(0, NameOf(postTextures[i]), 0, false);
    }
}

void RenderTargets::BindGBuffer(GlobalUniforms& globals) {
    globals.gRenderTargetSize = size;
    globals.gRenderTargetSizeRecip = Vec2(1.0f / size.x, 1.0f / size.y);
    // Both textures belong to the framebuffer bound below, and OpenGL leaves sampling a texture
    // while drawing into it undefined; BindScreen offers them again.
    globals.gDepthBufferSource = nullptr;
    globals.gGBufferSourceA = nullptr;
    // The samples the G-buffer really has: drivers may allow fewer than asked for.
    globals.gGBufferSampleCount = static_cast<float>(gl.SampleCount());
    globals.gSecondaryTexture = secondaryTexture;
    globals.gSkylightTextureSizeRecip = 1.0f / shadowMapSize;
    gl.BindFrameBuffer(gBufferFrameBuffer);
    gl.SetViewport(0, 0, static_cast<int>(size.x), static_cast<int>(size.y), 0.0f, 1.0f);
}

void RenderTargets::BindShadowMap(GlobalUniforms& globals) {
    globals.gRenderTargetSize = Vec2(float(shadowMapSize), float(shadowMapSize));
    globals.gRenderTargetSizeRecip = Vec2(1.0f / shadowMapSize, 1.0f / shadowMapSize);
    globals.gDepthBufferSource = nullptr;
    globals.gGBufferSourceA = nullptr;
    globals.gSecondaryTexture = nullptr;
    // The shadow map is not multisampled, unlike the G-buffer.
    globals.gGBufferSampleCount = 1.0f;
    globals.gSkylightTextureSizeRecip = 1.0f / shadowMapSize;
    gl.BindFrameBuffer(shadowFrameBuffer);
    gl.SetViewport(0, 0, shadowMapSize, shadowMapSize, 0.0f, 1.0f);
}

void RenderTargets::DrawShadowColor(bool drawn) {
    // Without a shadow framebuffer the request is dropped, not remembered.
    if (drawn == shadowColorDrawn || !shadowFrameBuffer) return;
    if (drawn && !shadowColor) CreateShadowColor();
    // The texture is attached before colour writes go on; switching off leaves it attached, so
    // switching on again only flips this state.
    gl.SetColorDrawn(shadowFrameBuffer, drawn);
    shadowColorDrawn = drawn;
}

void RenderTargets::CreateShadowColor() {
    shadowColor = CreateTarget(shadowMapSize, shadowMapSize, RGBA16F, false);
    gl.AttachColorTexture(shadowFrameBuffer, NameOf(shadowColor));
}

void RenderTargets::BindScreen(GlobalUniforms& globals) {
    globals.gDepthBufferSource = gBufferDepth;
    globals.gGBufferSourceA = gBufferColor;
    gl.BindFrameBuffer(screenFrameBuffer);
}
