#pragma once
// The render passes the engine itself needs, whatever the production (an
// engine service, EngineServices::builtinPasses): the shadow pass every solid
// material draws into the sky-light shadow map with, and the post-processing
// that turns the G-buffer into the picture on the window: downsampling blits,
// twenty separable Gaussian blur steps on the smallest level, and a blend of
// the blurred image with the full-resolution G-buffer. Made after the stub
// library is filled, since its passes look their stubs up by name.
#include "shaders/Pass.h"

class GpuMesh;
class RenderTargets;
struct GlobalUniforms;

class BuiltinPasses {
public:
    static constexpr int BlurStepCount = 20;

    BuiltinPasses();
    ~BuiltinPasses();
    BuiltinPasses(const BuiltinPasses&) = delete;
    BuiltinPasses& operator=(const BuiltinPasses&) = delete;

    // Composes the frame from targets' G-buffer onto the window. Draws nothing
    // while one of the post-processing passes has no program.
    void PostProcess(RenderTargets& targets, GlobalUniforms& globals);

    // Downsampling levels for a target width: the smallest is about 256 pixels wide or less.
    static int DownsampleLevels(int width);

    Pass shadowPass;  // first: a pointer to the service is also one to this pass
    Pass blurHorizontalFirst;
    Pass blurHorizontal;
    Pass blurVertical;
    Pass blurBlend;
    GpuMesh* quad = nullptr;  // two triangles over the viewport, position and texture coordinates

private:
    void DrawQuad(Pass& pass, const GlobalUniforms& globals);
};
