#pragma once
// The off-screen targets of the deferred renderer, made once for a screen size:
// the multisampled G-buffer scenes draw into, the sky-light shadow map, a
// secondary buffer a clip can copy the G-buffer into, and three post-processing
// buffers. Binding a target also writes the globals that describe it. A frame
// allocates nothing here; only SetSize makes or frees targets, apart from the
// shadow map's colour, made when a frame first draws it.
#include "math/Vec.h"
#include "render/GpuTexture.h"
#include "render/RenderQuality.h"

struct GlobalUniforms;
class GpuResourceManager;
class OpenGLAPI;

class RenderTargets {
public:
    static constexpr int DefaultShadowMapSize = RenderQuality::DefaultShadowMapSize;
    static constexpr int PostBufferCount = 3;

    // Targets are made and freed through openGL and resources, which must
    // outlive the targets. The shadow map has shadowMapSize pixels per side,
    // whatever the screen.
    RenderTargets(OpenGLAPI& openGL, GpuResourceManager& resources, Vec2 size,
                  int shadowMapSize = DefaultShadowMapSize);
    ~RenderTargets();
    RenderTargets(const RenderTargets&) = delete;
    RenderTargets& operator=(const RenderTargets&) = delete;

    // Re-creates the screen-size targets for a new size; the shadow map stays.
    void SetSize(Vec2 newSize);
    Vec2 GetSize() const { return size; }
    int ShadowMapSize() const { return shadowMapSize; }

    // Each binds its framebuffer and writes the globals of that target.
    void BindGBuffer(GlobalUniforms& globals);
    void BindShadowMap(GlobalUniforms& globals);
    void BindScreen(GlobalUniforms& globals);  // the viewport is left as it is
    // Whether shadow-map draws and clears write shadowColor as well as
    // shadowDepth (at first they do not). Only a shader that reads shadowColor
    // needs it, and filling it costs about as much as the depth. shadowColor is
    // made the first time it is drawn, and kept from then on.
    void DrawShadowColor(bool drawn);

    GpuTexture* postTextures[PostBufferCount] = {};  // RGBA16F, screen size
    unsigned postFrameBuffers[PostBufferCount] = {};
    unsigned gBufferFrameBuffer = 0;
    GpuTexture* gBufferDepth = nullptr;  // Depth32F, multisampled
    GpuTexture* gBufferColor = nullptr;  // RGBA16F, multisampled
    unsigned secondaryFrameBuffer = 0;
    GpuTexture* secondaryTexture = nullptr;  // RGBA16F, screen size
    unsigned screenFrameBuffer = 0;          // the window, or the export's off-screen one
    unsigned shadowFrameBuffer = 0;
    GpuTexture* shadowDepth = nullptr;  // Depth32F, ShadowMapSize()
    GpuTexture* shadowColor = nullptr;  // RGBA16F, ShadowMapSize(); null until first drawn

private:
    void ReleaseScreenTargets();

    GpuTexture* CreateTarget(int width, int height, TextureFormat format, bool multisample);
    void CreateShadowColor();

    OpenGLAPI& gl;
    GpuResourceManager& resources;
    Vec2 size;  // pixels; (0, 0) before the first sizing
    int shadowMapSize;
    bool shadowColorDrawn = false;
};
