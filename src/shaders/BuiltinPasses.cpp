#include "shaders/BuiltinPasses.h"


#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "render/EngineServices.h"
#include "render/FrameProfiler.h"
#include "render/GlobalUniforms.h"
#include "render/GpuResourceManager.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTargets.h"
#include "shaders/EngineStubs.h"
#include "shaders/StubLibrary.h"

namespace {

const char BlurSpanKey[] = "blur";  // its address tells the blur steps' spans apart

constexpr float BlurredWidthRecip = 1.0f / 256.0f;  // the blur works on about 256 pixels across

// Settings of the pass slots, as values the pass turns into modes.
constexpr float FaceCullNone = 0.5f;
constexpr float FaceCullBack = 1.0f;
constexpr float BlendingOff = 1.0f;
constexpr float BlendingAlpha = 0.0f;

// Position (x, y, z) and texture coordinates (u, v) of the full-screen quad.
static const float quadVertices[] = {
    -1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 1.0f, 0.0f,
    -1.0f, 1.0f,  0.0f, 0.0f, 1.0f, 1.0f, 1.0f,  0.0f, 1.0f, 1.0f,
};
constexpr int QuadVertexCount = 4;
static_assert(sizeof(quadVertices) / sizeof(quadVertices[0]) == QuadVertexCount * 5,
              "five floats per vertex: position and texture coordinates");

static const uint32_t quadIndices[] = {0, 1, 2, 2, 1, 3};
constexpr int QuadIndexCount = 6;
static_assert(sizeof(quadIndices) / sizeof(quadIndices[0]) == QuadIndexCount, "two triangles");

StubNode* FindStub(const char* name) {
    StubLibrary* library = EngineServices::stubLibrary;
    return library ? library->Get(name) : nullptr;
}

void SetUp(Pass& pass, StubNode* vertexStub, StubNode* fragmentStub, bool depthTest, float blending,
           float faceMode) {
    if (vertexStub) pass.vertexShader.Connect(vertexStub);
    if (fragmentStub) pass.fragmentShader.Connect(fragmentStub);
    pass.renderState.depthTest = depthTest;
    pass.blending.SetDefault(blending);
    pass.faceMode.SetDefault(faceMode);
}

}  // namespace

BuiltinPasses::BuiltinPasses() {
    StubNode* fullscreenVertex = FindStub(EngineStubs::FullscreenVertex);
    StubNode* horizontalFirst = FindStub(EngineStubs::BlurHorizontalFirst);
    StubNode* horizontal = FindStub(EngineStubs::BlurHorizontal);
    StubNode* vertical = FindStub(EngineStubs::BlurVertical);
    StubNode* blend = FindStub(EngineStubs::BlurBlend);
    SetUp(blurHorizontal, fullscreenVertex, horizontal, false, BlendingOff, FaceCullNone);
    SetUp(blurHorizontalFirst, fullscreenVertex, horizontalFirst, false, BlendingOff, FaceCullNone);
    SetUp(blurVertical, fullscreenVertex, vertical, false, BlendingOff, FaceCullNone);
    SetUp(blurBlend, fullscreenVertex, blend, false, BlendingOff, FaceCullNone);

    if (GpuResourceManager* resources = EngineServices::gpuResources) {
        quad = resources->CreateMesh();
        quad->SetIndexCount(QuadIndexCount);
        quad->UploadIndices(quadIndices);
        quad->SetFormat(GpuResourceManager::positionTexCoordFormat, QuadVertexCount);
        quad->UploadVertices(quadVertices);
    }

    StubNode* shadowVertex = FindStub(EngineStubs::ShadowPassVertex);
    StubNode* shadowFragment = FindStub(EngineStubs::ShadowPassFragment);
    SetUp(shadowPass, shadowVertex, shadowFragment, true, BlendingAlpha, FaceCullBack);
}

BuiltinPasses::~BuiltinPasses() {
    if (GpuResourceManager* resources = EngineServices::gpuResources) resources->FreeMesh(quad);
    quad = nullptr;
}

int BuiltinPasses::DownsampleLevels(int width) {
    // A width of 0 gives -inf here: clamp before converting.
    float levels = std::ceil(std::log2(static_cast<float>(width) * BlurredWidthRecip)) + 1.0f;
    return levels > 1.0f ? static_cast<int>(levels) : 1;
}

void BuiltinPasses::DrawQuad(Pass& pass, const GlobalUniforms& globals) {
    pass.Apply(globals);
    quad->Draw(pass.attributes, 1, PrimitiveTriangles);
}

void BuiltinPasses::PostProcess(RenderTargets& targets, GlobalUniforms& globals) {
    OpenGLAPI* gl = EngineServices::openGL;
    blurHorizontalFirst.Evaluate();
    blurHorizontal.Evaluate();
    blurVertical.Evaluate();
    blurBlend.Evaluate();
    if (!blurHorizontal.HasProgram() || !blurVertical.HasProgram() ||
        !blurHorizontalFirst.HasProgram() || !blurBlend.HasProgram() || !quad || !gl)
        return;

    const Vec2 size = targets.GetSize();
    const int width = static_cast<int>(size.x);
    const int height = static_cast<int>(size.y);
    const int levels = DownsampleLevels(width);

    // Each blit halves the previous level; the first one resolves the multisampled G-buffer.
    std::optional<ProfileSpan> downsampleSpan(std::in_place, "downsample");
    unsigned source = targets.gBufferFrameBuffer;
    int sourceWidth = width;
    int sourceHeight = height;
    for (int level = 0; level < levels; ++level) {
        unsigned destination = targets.postFrameBuffers[level % 2];
        gl->BlitFrameBuffer(source, destination, 0, 0, sourceWidth, sourceHeight, 0, 0,
                            width >> level, height >> level);
        source = destination;
        sourceWidth = width >> level;
        sourceHeight = height >> level;
    }
    downsampleSpan.reset();
    const int smallWidth = sourceWidth;
    const int smallHeight = sourceHeight;

    globals.gGBufferSourceA = targets.gBufferColor;
    globals.gPPGaussRelativeSize =
        Vec2(static_cast<float>(smallWidth) / static_cast<float>(width),
             static_cast<float>(smallHeight) / static_cast<float>(height));
    globals.gPPGaussPixelSize = Vec2(1.0f / size.x, 1.0f / size.y);

    // Ping-pong between the two post buffers, starting with the one the smallest level is not in.
    int current = levels % 2;
    gl->SetViewportRect(0, 0, smallWidth, smallHeight);
    for (int step = 0; step < BlurStepCount; ++step) {
        ProfileSpan span(SpanKey{BlurSpanKey, nullptr, step}, [step] {
            return "blur " + std::to_string(step + 1) + "/" + std::to_string(BlurStepCount);
        });
        gl->BindFrameBuffer(targets.postFrameBuffers[current]);
        globals.gPPGauss = targets.postTextures[1 - current];
        if (step < 2) {
            // Black in the one column and row just past the blurred area: the
            // blend's filtered reads at its edge reach them, the blur's taps
            // stop inside the area, and nothing reads further out. Clearing
            // the whole buffer would fill every pixel of a full-size target.
            gl->ClearColorRect(0, 0, smallWidth + 1, smallHeight + 1, 0);
        }
        Pass& pass = step == 0 ? blurHorizontalFirst : (step % 2 ? blurVertical : blurHorizontal);
        DrawQuad(pass, globals);
        current = 1 - current;
    }

    ProfileSpan blendSpan("blend");
    gl->BindFrameBuffer(targets.screenFrameBuffer);
    gl->SetViewportRect(0, 0, width, height);
    globals.gPPGauss = targets.postTextures[1 - current];
    DrawQuad(blurBlend, globals);
}
