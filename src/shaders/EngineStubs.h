#pragma once
// The names of the library stubs the engine itself looks up: every program
// begins with the uber stub, solid materials read the solid pass stubs, and the
// built-in passes are made from the rest. A production must provide them all.
namespace EngineStubs {

constexpr const char* Uber = "uber";
constexpr const char* SolidPassVertex = "material/solid/solidPass-vertex";
constexpr const char* SolidPassFragment = "material/solid/solidPass-fragment";
constexpr const char* ShadowPassVertex = "material/solid/shadowPass-vertex";
constexpr const char* ShadowPassFragment = "material/solid/shadowPass-fragment";
constexpr const char* FullscreenVertex = "postprocess/fullscreen-vertex";
constexpr const char* BlurHorizontalFirst = "postprocess/gaussianblur-horizontal-first";
constexpr const char* BlurHorizontal = "postprocess/gaussianblur-horizontal";
constexpr const char* BlurVertical = "postprocess/gaussianblur-vertical";
constexpr const char* BlurBlend = "postprocess/gaussianblur-blend";

// Every stub above, in the order start-up checks them.
constexpr const char* Required[] = {
    Uber,
    SolidPassVertex,
    SolidPassFragment,
    ShadowPassVertex,
    ShadowPassFragment,
    FullscreenVertex,
    BlurHorizontalFirst,
    BlurHorizontal,
    BlurVertical,
    BlurBlend,
};
constexpr int RequiredCount = sizeof(Required) / sizeof(Required[0]);

}  // namespace EngineStubs
