#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "SceneRenderKit.h"
#include "math/Mat4.h"
#include "support/LogCapture.h"

namespace {

using namespace SceneKit;

const float Pi = 3.14159265f;
const Vec4 Red(1, 0, 0, 1);
const Vec4 Black(0, 0, 0, 1);  // the clear colour

class DrawableRenderTest : public SceneRenderTest {};

// Where a square's centre lands and how large it ends up, in device coordinates.
struct PlacementCase {
    const char* what;
    Vec3 move;
    Vec3 rotate;
    float scale;
    float expectedX, expectedY;
    float expectedHalfSize;
};

TEST_F(DrawableRenderTest, MoveRotateAndScaleLandWhereTheMatricesSay) {
    // The square sits off the origin, so rotation and scaling move it as well.
    const PlacementCase cases[] = {
        {"untransformed", {0, 0, 0}, {0, 0, 0}, 0, 0.25f, 0, 0.125f},
        {"moved", {-0.5f, 0.25f, 0}, {0, 0, 0}, 0, -0.25f, 0.25f, 0.125f},
        {"rotated a quarter turn about z", {0, 0, 0}, {0, 0, Pi / 2}, 0, 0, 0.25f, 0.125f},
        {"scale 1 doubles", {0, 0, 0}, {0, 0, 0}, 1, 0.5f, 0, 0.25f},
        {"scale -1 halves", {0, 0, 0}, {0, 0, 0}, -1, 0.125f, 0, 0.0625f},
        // Scale acts first, then the rotation, then the move.
        {"all three", {0.25f, 0, 0}, {0, 0, Pi / 2}, 1, 0.25f, 0.5f, 0.25f},
    };
    FlatMaterial material(Red);
    SquareDrawable square(material, Vec3(0.25f, 0, 0), 0.125f);
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        square.drawable.move.SetDefault(c.move);
        square.drawable.rotate.SetDefault(c.rotate);
        square.drawable.scale.SetDefault(c.scale);
        GlobalUniforms globals = ClearedGBuffer();
        const GlobalUniforms before = globals;
        square.drawable.Render(globals, SolidPhase, PrimitiveTriangles);

        const std::vector<Vec4> pixels = ReadGBuffer();
        EXPECT_EQ(At(pixels, ToPixel(c.expectedX), ToPixel(c.expectedY)), Red);
        const int side = static_cast<int>(c.expectedHalfSize * TargetSize);
        EXPECT_NEAR(CoveredCount(pixels), side * side, 2 * side + 1);
        // The caller's record is never changed.
        EXPECT_EQ(globals.gWorld, before.gWorld);
        EXPECT_EQ(globals.gTransformation, before.gTransformation);
    }
}

TEST_F(DrawableRenderTest, TransformationIsProjectionTimesCameraTimesWorld) {
    FlatMaterial material(Red);
    SquareDrawable square(material, Vec3(0.25f, 0, 0), 0.125f);
    square.drawable.move.SetDefault(Vec3(0, 0.5f, 0));
    GlobalUniforms globals = ClearedGBuffer();
    globals.gCamera = Mat4::Translation(Vec3(0.5f, 0, 0));
    globals.gProjection = Mat4::Scaling(Vec3(0.5f, 0.5f, 1));
    square.drawable.Render(globals, SolidPhase, PrimitiveTriangles);

    // (0.25, 0.5) moved by the camera to (0.75, 0.5), then halved.
    const std::vector<Vec4> pixels = ReadGBuffer();
    EXPECT_EQ(At(pixels, ToPixel(0.375f), ToPixel(0.25f)), Red);
    EXPECT_NEAR(CoveredCount(pixels), 16, 9);
}

TEST_F(DrawableRenderTest, DerivedMatricesAreTheProductsOfTheRecordsMatrices) {
    struct Case {
        const char* global;
        Vec4 expected;  // the matrix applied to the origin
    };
    // Rotations about z make every product order give another answer.
    const Case cases[] = {
        {"gWorld", {0.5f, 0, 0, 1}},
        {"gView", {0, 0.5f, 0, 1}},
        {"gTransformation", {-0.5f, 0, 0, 1}},
        {"gSkylightTransformation", {0, -0.5f, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.global);
        FlatMaterial probe(Red, TransformVertex, MatrixProbe(c.global));
        SquareDrawable square(probe, Vec3(0, 0, 0), 1.0f);
        square.drawable.move.SetDefault(Vec3(0.5f, 0, 0));
        GlobalUniforms globals = ClearedGBuffer();
        const Mat4 quarterTurn = Mat4::Rotation(Pi / 2, Vec3(0, 0, 1));
        globals.gCamera = quarterTurn;
        globals.gProjection = quarterTurn;
        globals.gSkylightCamera = quarterTurn * quarterTurn * quarterTurn;
        globals.gSkylightProjection = Mat4::Identity();
        // The probe's square must cover the target whatever the matrices: draw it through a plain pass.
        probe.solid.vertexStub.source.SetDefault(
            ":name \"fullTarget\"\n:input vec3 aPosition\nSHADER {\n  gl_Position = vec4(aPosition, 1.0);\n}\n");
        square.drawable.Render(globals, SolidPhase, PrimitiveTriangles);

        const Vec4 probed = At(ReadGBuffer(), TargetSize / 2, TargetSize / 2);
        EXPECT_NEAR(probed.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(probed.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(probed.z, c.expected.z, 1e-3f);
        EXPECT_NEAR(probed.w, c.expected.w, 1e-3f);
    }
}

TEST_F(DrawableRenderTest, ChildrenInheritTheParentsTransformSiblingsDoNot) {
    FlatMaterial material(Red);
    Drawable parent;  // no mesh, no material: only a transform for its children
    parent.move.SetDefault(Vec3(-0.5f, 0, 0));
    SquareDrawable above(material, Vec3(0, 0, 0), 0.125f);
    above.drawable.move.SetDefault(Vec3(0, 0.5f, 0));
    SquareDrawable below(material, Vec3(0, 0, 0), 0.125f);
    below.drawable.move.SetDefault(Vec3(0, -0.5f, 0));
    SquareDrawable grandchild(material, Vec3(0, 0, 0), 0.125f);
    grandchild.drawable.move.SetDefault(Vec3(0.75f, 0, 0));
    parent.children.Connect(&above.drawable);
    parent.children.Connect(&below.drawable);
    above.drawable.children.Connect(&grandchild.drawable);

    GlobalUniforms globals = ClearedGBuffer();
    parent.Render(globals, SolidPhase, PrimitiveTriangles);

    const std::vector<Vec4> pixels = ReadGBuffer();
    EXPECT_EQ(At(pixels, ToPixel(-0.5f), ToPixel(0.5f)), Red);   // above
    EXPECT_EQ(At(pixels, ToPixel(-0.5f), ToPixel(-0.5f)), Red);  // below, from the parent's record
    EXPECT_EQ(At(pixels, ToPixel(0.25f), ToPixel(0.5f)), Red);   // grandchild, under above
    EXPECT_EQ(At(pixels, ToPixel(-0.5f), ToPixel(0)),
              Black);  // where below would be after above's move
    EXPECT_EQ(At(pixels, ToPixel(0.25f), ToPixel(0)), Black);  // grandchild without above's move
    EXPECT_NEAR(CoveredCount(pixels), 3 * 64, 3 * 17);
}

TEST_F(DrawableRenderTest, InstancesAreTruncatedAndBelowOneDrawNothing) {
    struct Case {
        float instances;
        int expectedCopies;
    };
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{1, 1}, {3.9f, 3}, {0.5f, 0}, {0, 0}, {-2, 0}, {NaN, 0}};
    FlatMaterial material(Red, InstancedVertex);
    SquareDrawable square(material, Vec3(-0.75f, 0, 0), 0.125f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instances);
        square.drawable.instances.SetDefault(c.instances);
        GlobalUniforms globals = ClearedGBuffer();
        square.drawable.Render(globals, SolidPhase, PrimitiveTriangles);

        const std::vector<Vec4> pixels = ReadGBuffer();
        // Instance i is shifted by half a unit per step along x.
        for (int copy = 0; copy < 4; ++copy)
            EXPECT_EQ(At(pixels, ToPixel(-0.75f + 0.5f * copy), ToPixel(0)),
                      copy < c.expectedCopies ? Red : Black)
                << "copy " << copy;
    }
}

TEST_F(DrawableRenderTest, MissingPassSkipsTheChildrenOtherGapsDoNot) {
    FlatMaterial material(Red);  // a solid pass only
    SquareDrawable parent(material, Vec3(-0.5f, 0, 0), 0.125f);
    SquareDrawable child(material, Vec3(0.5f, 0, 0), 0.125f);
    parent.drawable.children.Connect(&child.drawable);

    GlobalUniforms globals = ClearedGBuffer();
    parent.drawable.Render(globals, ShadowPhase, PrimitiveTriangles);
    EXPECT_EQ(CoveredCount(ReadGBuffer()), 0);

    globals = ClearedGBuffer();  // reading bound another framebuffer
    parent.drawable.Render(globals, SolidPhase, PrimitiveTriangles);
    std::vector<Vec4> pixels = ReadGBuffer();
    EXPECT_EQ(At(pixels, ToPixel(-0.5f), ToPixel(0)), Red);
    EXPECT_EQ(At(pixels, ToPixel(0.5f), ToPixel(0)), Red);

    // A mesh node without a mesh, or a pass without a program, draws nothing but keeps the children.
    StaticMeshNode emptyMesh;
    parent.drawable.mesh.Connect(&emptyMesh);
    globals = ClearedGBuffer();
    parent.drawable.Render(globals, SolidPhase, PrimitiveTriangles);
    pixels = ReadGBuffer();
    EXPECT_EQ(At(pixels, ToPixel(-0.5f), ToPixel(0)), Black);
    EXPECT_EQ(At(pixels, ToPixel(0.5f), ToPixel(0)), Red);

    allowDriverErrors = true;  // the broken stub does not compile
    LogCapture log;
    FlatMaterial broken(Red, TransformVertex,
                        ":name \"broken\"\n:output vec4 GBufferTargetA\nSHADER { nonsense }\n");
    parent.drawable.mesh.Connect(&parent.mesh);
    parent.drawable.material.Connect(&broken.material);
    globals = ClearedGBuffer();
    parent.drawable.Render(globals, SolidPhase, PrimitiveTriangles);
    EXPECT_FALSE(broken.solid.pass.HasProgram());
    pixels = ReadGBuffer();
    EXPECT_EQ(At(pixels, ToPixel(-0.5f), ToPixel(0)), Black);
    EXPECT_EQ(At(pixels, ToPixel(0.5f), ToPixel(0)), Red);
}

TEST_F(DrawableRenderTest, WithoutMaterialOrMeshAndWithoutChildrenNothingIsDrawn) {
    FlatMaterial material(Red);
    SquareDrawable square(material, Vec3(0, 0, 0), 0.5f);
    square.drawable.material.Connect(nullptr);
    GlobalUniforms globals = ClearedGBuffer();
    square.drawable.Render(globals, SolidPhase, PrimitiveTriangles);
    EXPECT_EQ(CoveredCount(ReadGBuffer()), 0);
}

TEST_F(DrawableRenderTest, AChildCycleIsCutAndReported) {
    FlatMaterial material(Red);
    SquareDrawable first(material, Vec3(-0.5f, 0, 0), 0.125f);
    SquareDrawable second(material, Vec3(0.5f, 0, 0), 0.125f);
    first.drawable.children.Connect(&second.drawable);
    second.drawable.children.Connect(&first.drawable);

    LogCapture log;
    GlobalUniforms globals = ClearedGBuffer();
    first.drawable.Render(globals, SolidPhase, PrimitiveTriangles);
    const std::vector<Vec4> pixels = ReadGBuffer();
    EXPECT_EQ(At(pixels, ToPixel(-0.5f), ToPixel(0)), Red);
    EXPECT_EQ(At(pixels, ToPixel(0.5f), ToPixel(0)), Red);
    std::vector<std::string> reports;
    for (const std::string& text : log.At(Error))
        if (text.find("is its own child") != std::string::npos) reports.push_back(text);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("[Drawable::Render():", 0), 0u) << reports[0];

    // Reported once, not every frame.
    first.drawable.Render(globals, SolidPhase, PrimitiveTriangles);
    size_t again = 0;
    for (const std::string& text : log.At(Error))
        again += text.find("is its own child") != std::string::npos;
    EXPECT_EQ(again, 1u);
}

// depth drawables, each the only child of the one before and each moving by
// move. Moves are set first and links made from the deepest up: a change is
// told to every drawable above, so the other order costs depth squared messages.
std::vector<std::unique_ptr<Drawable>> MakeChain(int depth, Vec3 move = Vec3(0, 0, 0)) {
    std::vector<std::unique_ptr<Drawable>> chain;
    chain.reserve(depth);
    for (int level = 0; level < depth; ++level) {
        chain.push_back(std::make_unique<Drawable>());
        chain.back()->move.SetDefault(move);
    }
    for (int level = depth - 1; level > 0; --level)
        chain[level - 1]->children.Connect(chain[level].get());
    return chain;
}

TEST_F(DrawableRenderTest, AChainOfAHundredThousandDrawablesRendersWhereTheMovesAddUp) {
    // Each the only child of the one before, as a generated document can make
    // them; every level moves a little, so the square lands only if all count.
    const int depth = 100000;
    FlatMaterial material(Red);
    SquareDrawable square(material, Vec3(0, 0, 0), 0.125f);
    std::vector<std::unique_ptr<Drawable>> chain = MakeChain(depth, Vec3(0.5f / depth, 0, 0));
    chain.back()->children.Connect(&square.drawable);

    LogCapture log;
    GlobalUniforms globals = ClearedGBuffer();
    chain.front()->Render(globals, SolidPhase, PrimitiveTriangles);
    const std::vector<Vec4> pixels = ReadGBuffer();
    EXPECT_EQ(At(pixels, ToPixel(0.5f), ToPixel(0)), Red);
    EXPECT_EQ(At(pixels, ToPixel(0), ToPixel(0)), Black);
    EXPECT_NEAR(CoveredCount(pixels), 64, 17);
    EXPECT_EQ(log.CountAt(Error), 0u);
}

TEST_F(DrawableRenderTest, ACycleAtTheEndOfADeepChainIsCutOnce) {
    const int depth = 1000;
    FlatMaterial material(Red);
    SquareDrawable square(material, Vec3(0, 0, 0), 0.125f);
    std::vector<std::unique_ptr<Drawable>> chain = MakeChain(depth);
    chain.back()->children.Connect(&square.drawable);
    GlobalUniforms globals = ClearedGBuffer();
    // Once without the cycle: the pass is built before changes can go round it.
    chain.front()->Render(globals, SolidPhase, PrimitiveTriangles);
    square.drawable.children.Connect(chain[depth / 2].get());

    LogCapture log;
    chain.front()->Render(globals, SolidPhase, PrimitiveTriangles);
    chain.front()->Render(globals, SolidPhase, PrimitiveTriangles);
    EXPECT_EQ(At(ReadGBuffer(), ToPixel(0), ToPixel(0)), Red);
    ASSERT_EQ(log.CountAt(Error), 1u);
    EXPECT_NE(log.At(Error)[0].find("is its own child"), std::string::npos);
}

}  // namespace
