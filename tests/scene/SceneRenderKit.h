#pragma once
// Tiny stubs, passes, materials and meshes for drawing scenes against the real
// driver at a small size, and a fixture that installs the stub library and the
// built-in passes (with pass-through post-processing stubs) once per process.
#include <string>
#include <vector>

#include "animation/CameraNode.h"
#include "render/GlobalUniforms.h"
#include "render/RenderTargets.h"
#include "scene/Drawable.h"
#include "scene/SceneNode.h"
#include "scene/StaticMeshNode.h"
#include "shaders/Material.h"
#include "shaders/Pass.h"
#include "shaders/StubNode.h"
#include "support/GLTestContext.h"

namespace SceneKit {

constexpr int TargetSize = 64;  // pixels per side of the render targets

// Vertex stubs: the mesh position through gTransformation, the same shifted
// half a unit along x per instance, and through gSkylightTransformation.
extern const char* const TransformVertex;
extern const char* const InstancedVertex;
extern const char* const SkylightVertex;
// Fragment stubs: the "color" parameter; the fragment's depth in red; what the
// secondary buffer holds plus "color"; row 3 of a global matrix (see MatrixProbe).
extern const char* const FlatColorFragment;
extern const char* const DepthFragment;
extern const char* const SecondaryPlusColorFragment;

// A fragment stub whose colour is M·(0, 0, 0, 1) for the global mat4 named.
std::string MatrixProbe(const char* globalName);

RenderTargets& Targets();  // made once, TargetSize square

// The G-buffer resolved and read back, rows from the bottom; TargetSize squared.
std::vector<Vec4> ReadGBuffer();
// The shadow map's colour and depth at one texel.
Vec4 ReadShadowColor(int x, int y);
float ReadShadowDepth(int x, int y);
// The window's pixels under the render-target size, after the post-processing.
std::vector<Pixel> ReadScreen();

// Normalised device coordinates to the pixel of a TargetSize target.
int ToPixel(float ndc);
// Pixels whose red, green or blue exceeds half.
int CoveredCount(const std::vector<Vec4>& pixels);
Vec4 At(const std::vector<Vec4>& pixels, int x, int y);

// One pass from a vertex and a fragment stub of its own, culling and blending
// off; the depth test only when asked.
struct StubPass {
    StubPass(const std::string& vertexText, const std::string& fragmentText,
             bool depthTest = false);
    // Sets the fragment stub's "color" parameter.
    void SetColor(Vec4 color);

    StubNode vertexStub;
    StubNode fragmentStub;
    Pass pass;
};

// A material whose solid pass draws in one flat colour; the shadow pass is
// connected only on request.
struct FlatMaterial {
    explicit FlatMaterial(Vec4 color, const char* vertexText = TransformVertex,
                          const std::string& fragmentText = FlatColorFragment);
    void ConnectShadowPass();

    StubPass solid;
    StubPass shadow;
    Material material;
};

// An axis-aligned square in the z = 0 plane, indexed.
void MakeSquare(StaticMeshNode& mesh, Vec3 centre, float halfSize);

// A drawable with mesh and material.
struct SquareDrawable {
    SquareDrawable(FlatMaterial& material, Vec3 centre, float halfSize);

    StaticMeshNode mesh;
    Drawable drawable;
};

// A scene with a camera looking at one coloured square at the origin.
struct ColorScene {
    explicit ColorScene(Vec4 color, float halfSize = 40.0f,
                        const std::string& fragmentText = FlatColorFragment);

    FlatMaterial material;
    SquareDrawable square;
    CameraNode camera;
    SceneNode scene;
};

}  // namespace SceneKit

// The engine services for scene rendering: OpenGL, GPU resources, the stub
// library with the kit's stubs and the built-in passes.
class SceneRenderTest : public GLServicesTest {
protected:
    void SetUp() override;

    // Identity view and projection, with the G-buffer bound and cleared.
    GlobalUniforms ClearedGBuffer();
};
