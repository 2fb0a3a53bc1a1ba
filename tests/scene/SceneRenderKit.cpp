/*
 * Supplies what the scene tests need to draw on a real OpenGL driver and look at the result. The
 * shader texts at the top feed StubPass, which FlatMaterial, SquareDrawable and ColorScene build
 * up into a whole scene. Drawing goes to one shared set of render targets, and the Read functions
 * bind the wanted framebuffer and copy its pixels back. SceneRenderTest::SetUp has to run before
 * any of this, since the targets and meshes are made through EngineServices. The targets, the stub
 * library and the built-in passes stay from test to test, so a test must paint or clear what it
 * relies on.
 */
#include "SceneRenderKit.h"

#include <epoxy/gl.h>

#include <cstdint>

#include "render/EngineServices.h"
#include "shaders/BuiltinPasses.h"
#include "render/GpuResourceManager.h"
#include "render/OpenGLAPI.h"
#include "shaders/StubLibrary.h"
#include "shaders/ValueStubSlot.h"

namespace SceneKit {

// The vector stands left of the matrix, which GLSL takes as a row vector: each result component is
// the dot product with one column. Swapping the operands would apply the transpose.
const char* const TransformVertex = R"(:name "transformVertex"
:input vec3 aPosition
:global mat4 gTransformation
SHADER {
  gl_Position = vec4(aPosition, 1.0) * gTransformation;
}
)";

// The shift comes before the transformation, so it is in the mesh's own units: instance 0 stays
// put and instance 2 moves by 1.0 along x.
const char* const InstancedVertex = R"(:name "instancedVertex"
:input vec3 aPosition
:global mat4 gTransformation
SHADER {
  vec3 shifted = aPosition + vec3(0.5 * float(gl_InstanceID), 0.0, 0.0);
  gl_Position = vec4(shifted, 1.0) * gTransformation;
}
)";

const char* const SkylightVertex = R"(:name "skylightVertex"
:input vec3 aPosition
:global mat4 gSkylightTransformation
SHADER {
  gl_Position = vec4(aPosition, 1.0) * gSkylightTransformation;
}
)";

// SetColor and FlatMaterial look the parameter up by the name "color", so it cannot be renamed
// here alone.
const char* const FlatColorFragment = R"(:name "flatColor"
:param vec4 color
:output vec4 GBufferTargetA
SHADER {
  GBufferTargetA = color;
}
)";

// gl_FragCoord.z is the window depth, so red can be compared directly with the value in the depth
// buffer.
const char* const DepthFragment = R"(:name "depthColor"
:output vec4 GBufferTargetA
SHADER {
  GBufferTargetA = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0);
}
)";

// Reads the texel at the fragment's own pixel, unfiltered: a fragment centred at (10.5, 3.5)
// fetches texel (10, 3).
const char* const SecondaryPlusColorFragment = R"(:name "secondaryPlusColor"
:param vec4 color
:global sampler2D gSecondaryTexture
:output vec4 GBufferTargetA
SHADER {
  GBufferTargetA = texelFetch(gSecondaryTexture, ivec2(gl_FragCoord.xy), 0) + color;
}
)";

// Multiplying (0, 0, 0, 1) from the left keeps the fourth entry of each GLSL column, which turns
// four matrix entries into a colour. The name is pasted into both the declaration and the
// expression, so it must be that of a mat4 global.
std::string MatrixProbe(const char* globalName) {
    return std::string(":name \"matrixProbe\"\n:global mat4 ") + globalName +
           "\n:output vec4 GBufferTargetA\nSHADER {\n  GBufferTargetA = vec4(0.0, 0.0, 0.0, 1.0) * " +
           globalName + ";\n}\n";
}

namespace {

// Library stubs: the engine needs "uber" and the built-in passes' stubs; the
// post-processing ones pass sample 0 of the G-buffer through to the window.
struct LibraryStub {
    const char* name;
    const char* text;
};
// The blur stubs sample only the middle of their input, and the blend stub never reads a blurred
// image, so blurring cannot alter what reaches the window.
const LibraryStub libraryStubs[] = {
    {"uber", ":name \"uber\"\nSHADER {}\n"},
    {"material/solid/shadowPass-vertex", SkylightVertex},
    {"material/solid/shadowPass-fragment", DepthFragment},
    {"postprocess/fullscreen-vertex",
     ":name \"fullscreen\"\n:input vec3 aPosition\nSHADER {\n  gl_Position = vec4(aPosition, 1.0);\n}\n"},
    {"postprocess/gaussianblur-horizontal-first",
     ":name \"blur\"\n:global sampler2D gPPGauss\n:output vec4 GBufferTargetA\n"
     "SHADER {\n  GBufferTargetA = texture(gPPGauss, vec2(0.5));\n}\n"},
    {"postprocess/gaussianblur-horizontal",
     ":name \"blur\"\n:global sampler2D gPPGauss\n:output vec4 GBufferTargetA\n"
     "SHADER {\n  GBufferTargetA = texture(gPPGauss, vec2(0.5));\n}\n"},
    {"postprocess/gaussianblur-vertical",
     ":name \"blur\"\n:global sampler2D gPPGauss\n:output vec4 GBufferTargetA\n"
     "SHADER {\n  GBufferTargetA = texture(gPPGauss, vec2(0.5));\n}\n"},
    {"postprocess/gaussianblur-blend",
     ":name \"blend\"\n:global sampler2DMS gGBufferSourceA\n:output vec4 GBufferTargetA\n"
     "SHADER {\n  GBufferTargetA = texelFetch(gGBufferSourceA, ivec2(gl_FragCoord.xy), 0);\n}\n"},
};

// The two framebuffers must differ, or the second bind would be no change to the cached binding.
void BindForReading(unsigned frameBuffer, unsigned other) {
    // Another framebuffer first: a blit may have moved OpenGL's bindings behind the cache.
    EngineServices::openGL->BindFrameBuffer(other);
    EngineServices::openGL->BindFrameBuffer(frameBuffer);
}

}  // namespace

// Built on the first call, which needs the OpenGL and GPU resource services in place; later calls
// return the same object, with whatever earlier tests left in it.
RenderTargets& Targets() {
    static RenderTargets* targets = [] {
        auto* made = new RenderTargets(*EngineServices::openGL, *EngineServices::gpuResources,
                                       Vec2(TargetSize, TargetSize));
        // The shadow map's colour made and drawn from the start, so that a test
        // may paint and read it whichever tests ran before.
        made->DrawShadowColor(true);
        return made;
    }();
    return *targets;
}

std::vector<Vec4> ReadGBuffer() {
    RenderTargets& targets = Targets();
    const unsigned resolved =
        targets.postFrameBuffers[2];  // the player leaves the third one unused
    // Multisampled pixels cannot be read directly, so they are first resolved into a plain
    // framebuffer. Both rectangles have the same size, as a multisample resolve requires.
    EngineServices::openGL->BlitFrameBuffer(targets.gBufferFrameBuffer, resolved, 0, 0, TargetSize,
                                            TargetSize, 0, 0, TargetSize, TargetSize);
    BindForReading(resolved, targets.postFrameBuffers[1]);
    return ReadPixelsFloat(0, 0, TargetSize, TargetSize);
}

Vec4 ReadShadowColor(int x, int y) {
    BindForReading(Targets().shadowFrameBuffer, Targets().postFrameBuffers[1]);
    return ReadPixelsFloat(x, y, 1, 1)[0];
}

float ReadShadowDepth(int x, int y) {
    BindForReading(Targets().shadowFrameBuffer, Targets().postFrameBuffers[1]);
    // Outside the 0 to 1 range of a depth, so a read that fails and writes nothing stands out.
    float depth = -1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

std::vector<Pixel> ReadScreen() {
    // Framebuffer 0 is the window's own.
    BindForReading(0, Targets().postFrameBuffers[1]);
    return ReadPixels(0, 0, TargetSize, TargetSize);
}

// With 64 pixels, 0 gives 32 and -1 gives 0, but 1 gives 64, one past the last pixel.
int ToPixel(float ndc) { return static_cast<int>((ndc + 1.0f) * 0.5f * TargetSize); }

int CoveredCount(const std::vector<Vec4>& pixels) {
    int count = 0;
    // Each comparison adds 0 or 1. Alpha is ignored, so opaque black does not count, nor does a
    // channel of exactly 0.5.
    for (const Vec4& p : pixels) count += p.x > 0.5f || p.y > 0.5f || p.z > 0.5f;
    return count;
}

// Rows follow each other from the bottom: (2, 3) is element 3 * 64 + 2 = 194. Both coordinates
// must lie in 0 to 63.
Vec4 At(const std::vector<Vec4>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y * TargetSize + x)];
}

StubPass::StubPass(const std::string& vertexText, const std::string& fragmentText, bool depthTest) {
    vertexStub.source.SetDefault(vertexText);
    fragmentStub.source.SetDefault(fragmentText);
    pass.vertexShader.Connect(&vertexStub);
    pass.fragmentShader.Connect(&fragmentStub);
    pass.faceMode.SetDefault(0.5f);  // no culling
    pass.blending.SetDefault(1.0f);  // no blending
    pass.renderState.depthTest = depthTest;
}

void StubPass::SetColor(Vec4 color) {
    // The parameter slots come from the stub's source, so it is evaluated before the lookup.
    fragmentStub.Evaluate();
    auto* slot = dynamic_cast<ValueSlot<Vec4Type>*>(fragmentStub.FindParameterSlot("color"));
    ASSERT_NE(slot, nullptr) << "the fragment stub has no vec4 \"color\"";
    slot->SetDefault(color);
}

FlatMaterial::FlatMaterial(Vec4 color, const char* vertexText, const std::string& fragmentText)
    : solid(vertexText, fragmentText), shadow(SkylightVertex, DepthFragment, true) {
    solid.fragmentStub.Evaluate();
    // Texts without "color", such as DepthFragment or a MatrixProbe, are allowed; calling SetColor
    // for them would fail the test.
    if (solid.fragmentStub.FindParameterSlot("color")) solid.SetColor(color);
    material.solidPass.Connect(&solid.pass);
}

void FlatMaterial::ConnectShadowPass() { material.shadowPass.Connect(&shadow.pass); }

void MakeSquare(StaticMeshNode& mesh, Vec3 centre, float halfSize) {
    const float positions[] = {
        centre.x - halfSize, centre.y - halfSize, centre.z,
        centre.x + halfSize, centre.y - halfSize, centre.z,
        centre.x - halfSize, centre.y + halfSize, centre.z,
        centre.x + halfSize, centre.y + halfSize, centre.z,
    };
    // Corners run lower left, lower right, upper left, upper right; both triangles wind
    // counterclockwise seen from +z.
    const uint32_t indices[] = {0, 1, 2, 2, 1, 3};
    GpuMesh* gpuMesh = EngineServices::gpuResources->CreateMesh();
    // The uploads receive bare pointers, so the format and counts must be set before them and
    // match the arrays: four vertices and six indices.
    gpuMesh->SetFormat(GpuResourceManager::positionFormat, 4);
    gpuMesh->UploadVertices(positions);
    gpuMesh->SetIndexCount(6);
    gpuMesh->UploadIndices(indices);
    mesh.SetMesh(gpuMesh);
}

SquareDrawable::SquareDrawable(FlatMaterial& material, Vec3 centre, float halfSize) {
    MakeSquare(mesh, centre, halfSize);
    drawable.mesh.Connect(&mesh);
    drawable.material.Connect(&material.material);
}

// The material is declared before the square and so exists when the square connects to it. Its
// shadow pass stays unconnected until ConnectShadowPass is called.
ColorScene::ColorScene(Vec4 color, float halfSize, const std::string& fragmentText)
    : material(color, TransformVertex, fragmentText), square(material, Vec3(0, 0, 0), halfSize) {
    scene.camera.Connect(&camera);
    scene.drawables.Connect(&square.drawable);
}

}  // namespace SceneKit

void SceneRenderTest::SetUp() {
    GLServicesTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before the services are used.
    if (HasFatalFailure()) return;
    if (!EngineServices::stubLibrary) {
        EngineServices::stubLibrary = new StubLibrary();
        // The sources go in before the built-in passes are made, as those passes draw on these
        // stubs.
        for (const SceneKit::LibraryStub& stub : SceneKit::libraryStubs)
            EngineServices::stubLibrary->SetSource(stub.name, stub.text);
    }
    if (!EngineServices::builtinPasses) EngineServices::builtinPasses = new BuiltinPasses();
    SceneKit::Targets();
}

// Identity matrices let a test place geometry straight in normalised device coordinates. The clear
// acts on the bound framebuffer, so it must follow BindGBuffer.
GlobalUniforms SceneRenderTest::ClearedGBuffer() {
    GlobalUniforms globals;
    globals.gCamera = Mat4::Identity();
    globals.gProjection = Mat4::Identity();
    globals.gWorld = Mat4::Identity();
    SceneKit::Targets().BindGBuffer(globals);
    EngineServices::openGL->Clear(true, true, 0);
    return globals;
}
