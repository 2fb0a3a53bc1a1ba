#pragma once
// An off-screen framebuffer that stands in for the window: 8-bit RGBA colour,
// like a window's surface, with a depth buffer, at any size the driver allows,
// whatever the display's size. The export renders the movie's final picture
// into it (through RenderTargets::screenFrameBuffer) and reads the pixels back.
#include <cstdint>
#include <vector>

#include "render/GpuTexture.h"

class GpuResourceManager;
class OpenGLAPI;

class OffscreenTarget {
public:
    // Made and freed through openGL and resources, which must outlive it.
    OffscreenTarget(OpenGLAPI& openGL, GpuResourceManager& resources, int widthPx, int heightPx);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    unsigned FrameBuffer() const { return frameBuffer; }
    bool IsComplete() const { return complete; }
    int WidthPx() const { return widthPx; }
    int HeightPx() const { return heightPx; }

    // Binds the target and reads all of it as RGBA, bottom row first, into
    // rgba (resized to width × height × 4); false (logged) when incomplete.
    bool ReadPixels(std::vector<uint8_t>& rgba);

private:
    OpenGLAPI& gl;
    GpuResourceManager& resources;
    int widthPx;
    int heightPx;
    GpuTexture* color = nullptr;
    GpuTexture* depth = nullptr;
    unsigned frameBuffer = 0;
    bool complete = false;
};
