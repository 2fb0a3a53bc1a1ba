#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SceneRenderKit.h"
#include "math/Mat4.h"
#include "render/EngineServices.h"
#include "render/OpenGLAPI.h"
#include "shaders/BuiltinPasses.h"
#include "shaders/GlobalUniformTable.h"

namespace {

using namespace SceneKit;

const Vec4 Red(1, 0, 0, 1);
const Vec4 Black(0, 0, 0, 1);
const Vec4 ShadowClear(0, 1, 128.0f / 255.0f, 1);  // 0xff00ff80

const char* const ShadowColorReaderFragment = R"(:name "shadowColorReader"
:global sampler2D gSkylightColorTexture
:output vec4 GBufferTargetA
SHADER {
  GBufferTargetA = texture(gSkylightColorTexture, vec2(0.5));
}
)";

class SceneRenderFixture : public SceneRenderTest {
protected:
    // Something other than what the scene clears to.
    void PaintShadowMap() {
        EngineServices::openGL->BindFrameBuffer(Targets().shadowFrameBuffer);
        EngineServices::openGL->Clear(true, true, 0xff0000);
    }

    void ExpectShadowTexel(int x, int y, Vec4 color, float depth) {
        const Vec4 texel = ReadShadowColor(x, y);
        EXPECT_NEAR(texel.x, color.x, 1e-3f);
        EXPECT_NEAR(texel.y, color.y, 1e-3f);
        EXPECT_NEAR(texel.z, color.z, 1e-3f);
        EXPECT_NEAR(texel.w, color.w, 1e-3f);
        EXPECT_NEAR(ReadShadowDepth(x, y), depth, 1e-4f);
    }

    // A pass whose program samples the shadow map's colour, built at once or
    // left to its first evaluation.
    void AddShadowColorReader(bool built) {
        reader = std::make_unique<StubPass>(TransformVertex, ShadowColorReaderFragment);
        if (built) reader->pass.Evaluate();
    }

    // Every pass that outlives a test has its program: none awaits a build.
    static void BuildBuiltinPasses() {
        BuiltinPasses& builtins = *EngineServices::builtinPasses;
        for (Pass* pass : {&builtins.shadowPass, &builtins.blurHorizontalFirst,
                           &builtins.blurHorizontal, &builtins.blurVertical, &builtins.blurBlend})
            pass->Evaluate();
    }

    GlobalUniforms globals;
    std::unique_ptr<StubPass> reader;
};

TEST_F(SceneRenderFixture, ShadowMapReceivesDepthFromTheSkylightView) {
    ColorScene view(Red, 2.0f);
    view.material.ConnectShadowPass();
    view.camera.target.SetDefault(Vec3(5, 0, 0));  // the shadow box is centred on the target
    view.square.drawable.move.SetDefault(Vec3(8, 3, -4));
    PaintShadowMap();
    view.scene.Render(Targets(), globals);

    // The sky-light view: from -n toward the origin, moved by -target; an orthographic box of (30, 30, 50).
    const Vec3 n = Normalize(Vec3(0.5f, 0.5f, 0.5f));
    const Mat4 skyView =
        Mat4::LookAt(-n, Vec3(0, 0, 0), Vec3(0, 1, 0)) * Mat4::Translation(Vec3(-5, 0, 0));
    const Mat4 skyProjection = Mat4::Ortho(-30, -30, 30, 30, -50, 50);
    EXPECT_EQ(globals.gSkylightCamera, skyView);
    EXPECT_EQ(globals.gSkylightProjection, skyProjection);

    const Vec4 centre = skyProjection * (skyView * Vec4(8, 3, -4, 1));
    const int x = static_cast<int>((centre.x + 1) * 0.5f * Targets().ShadowMapSize());
    const int y = static_cast<int>((centre.y + 1) * 0.5f * Targets().ShadowMapSize());
    const float depth = (centre.z + 1) * 0.5f;
    ExpectShadowTexel(x, y, Vec4(depth, 0, 0, 1), depth);
    // Away from the square: what the scene cleared to.
    ExpectShadowTexel(x + 200, y + 200, ShadowClear, 1.0f);
}

TEST_F(SceneRenderFixture, DrawsTheGBufferPassFromTheCamera) {
    ColorScene view(Red, 10.0f);  // no shadow pass: nothing reaches the shadow map
    globals = GlobalUniforms();
    Targets().BindGBuffer(globals);
    EngineServices::openGL->Clear(true, true, 0);
    PaintShadowMap();
    view.scene.Render(Targets(), globals);

    // Ten units at fifty, with a 60 degree field of view: 10 / (50 tan 30°) of the half-size.
    const int halfSide = static_cast<int>(10.0f / (50.0f * std::tan(0.5235988f)) * TargetSize / 2);
    const std::vector<Vec4> pixels = ReadGBuffer();
    EXPECT_EQ(At(pixels, TargetSize / 2, TargetSize / 2), Red);
    EXPECT_EQ(At(pixels, 2, 2), Black);
    EXPECT_NEAR(CoveredCount(pixels), 4 * halfSide * halfSide, 8 * halfSide);
    ExpectShadowTexel(Targets().ShadowMapSize() / 2, Targets().ShadowMapSize() / 2, ShadowClear,
                      1.0f);
}

TEST_F(SceneRenderFixture, LeavesTheSkylightAndCameraInTheGlobals) {
    CameraNode camera;
    camera.target.SetDefault(Vec3(1, 2, 3));
    camera.distance.SetDefault(20);
    SceneNode scene;  // no drawables
    scene.camera.Connect(&camera);
    scene.skylightDirection.SetDefault(Vec3(1, 2, 2));
    scene.skylightColor.SetDefault(Vec3(0.5f, 0.25f, 1));
    scene.ambientFactor.SetDefault(0.3f);
    scene.shadowSpread.SetDefault(12);
    scene.sampleSpread.SetDefault(7);
    AddShadowColorReader(true);
    PaintShadowMap();
    scene.Render(Targets(), globals);

    GlobalUniforms cameraOnly;
    cameraOnly.gRenderTargetSize = Vec2(TargetSize, TargetSize);
    camera.SetUniforms(cameraOnly);
    EXPECT_EQ(globals.gCamera, cameraOnly.gCamera);
    EXPECT_EQ(globals.gProjection, cameraOnly.gProjection);
    EXPECT_EQ(globals.gWorld, Mat4::Identity());
    EXPECT_EQ(globals.gSkylightCamera,
              Mat4::LookAt(-Normalize(Vec3(1, 2, 2)), Vec3(0, 0, 0), Vec3(0, 1, 0)) *
                  Mat4::Translation(Vec3(-1, -2, -3)));
    EXPECT_EQ(globals.gSkylightTexture, Targets().shadowDepth);
    EXPECT_EQ(globals.gSkylightColorTexture, Targets().shadowColor);
    EXPECT_EQ(globals.gSkylightDirection, Vec3(1, 2, 2));  // as set, not normalised
    EXPECT_EQ(globals.gSkylightColor, Vec3(0.5f, 0.25f, 1));
    EXPECT_EQ(globals.gSkylightAmbient, 0.3f);
    EXPECT_EQ(globals.gSkylightSpread, 12.0f);
    EXPECT_EQ(globals.gSkylightSampleSpread, 7.0f);
    EXPECT_EQ(globals.gRenderTargetSize,
              Vec2(TargetSize, TargetSize));  // the G-buffer is bound last
    ExpectShadowTexel(0, 0, ShadowClear, 1.0f);
}

TEST_F(SceneRenderFixture, DefaultShadowBoxIsSixtyBySixtyByAHundredAlongTheLight) {
    CameraNode camera;
    camera.target.SetDefault(Vec3(4, 0, -2));
    SceneNode scene;
    scene.camera.Connect(&camera);
    scene.Render(Targets(), globals);

    // Half extents of the box map to the edges of the unit cube.
    EXPECT_FLOAT_EQ(globals.gSkylightProjection.At(0, 0), 1.0f / 30);
    EXPECT_FLOAT_EQ(globals.gSkylightProjection.At(1, 1), 1.0f / 30);
    EXPECT_FLOAT_EQ(globals.gSkylightProjection.At(2, 2), -1.0f / 50);
    // The view looks along the light: points on one light ray through the target share x and y.
    const Vec3 ray = Normalize(Vec3(1, 1, 1));
    const Vec4 atTarget = globals.gSkylightCamera * Vec4(4, 0, -2, 1);
    const Vec3 further = Vec3(4, 0, -2) + ray * 10.0f;
    const Vec4 alongRay = globals.gSkylightCamera * Vec4(further.x, further.y, further.z, 1);
    EXPECT_NEAR(alongRay.x, atTarget.x, 1e-5f);
    EXPECT_NEAR(alongRay.y, atTarget.y, 1e-5f);
    EXPECT_NEAR(alongRay.z - atTarget.z, 10.0f, 1e-4f);
}

TEST_F(SceneRenderFixture, WithoutCameraNothingIsRendered) {
    SceneNode scene;
    PaintShadowMap();
    globals.gSkylightAmbient = 0.75f;
    scene.Render(Targets(), globals);
    EXPECT_EQ(globals.gSkylightAmbient, 0.75f);
    EXPECT_EQ(globals.gSkylightCamera, Mat4());
    EXPECT_EQ(globals.gSkylightTexture, nullptr);
    ExpectShadowTexel(0, 0, Red, 1.0f);
}

// The colour half of the shadow map is filled only while some program may
// read it; the depth always is.
TEST_F(SceneRenderFixture, DrawsTheShadowColorOnlyWhileAProgramMayReadIt) {
    enum Reader { NoReader, BuiltReader, ReaderAwaitingItsBuild };
    const struct {
        Reader reader;
        bool colorDrawn;
    } cases[] = {{NoReader, false}, {BuiltReader, true}, {ReaderAwaitingItsBuild, true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.reader);
        ColorScene view(Red, 2.0f);
        view.material.ConnectShadowPass();
        view.material.solid.pass.Evaluate();
        view.material.shadow.pass.Evaluate();
        BuildBuiltinPasses();
        reader.reset();
        if (row.reader != NoReader) AddShadowColorReader(row.reader == BuiltReader);
        EXPECT_EQ(Pass::AnyMaySample(GlobalSkylightColorTexture), row.colorDrawn);

        PaintShadowMap();
        view.scene.Render(Targets(), globals);
        // The square sits where the camera looks, at the middle of the shadow map.
        const int middle = Targets().ShadowMapSize() / 2;
        const float depth = ReadShadowDepth(middle, middle);
        EXPECT_LT(depth, 1.0f);  // the square's depth arrived either way
        ExpectShadowTexel(middle, middle, row.colorDrawn ? Vec4(depth, 0, 0, 1) : Red, depth);
        ExpectShadowTexel(0, 0, row.colorDrawn ? ShadowClear : Red, 1.0f);
    }
    // Once nothing reads it again the colour is left alone again.
    reader.reset();
    EXPECT_FALSE(Pass::AnyMaySample(GlobalSkylightColorTexture));
}

// The question is asked of every live pass: passes that go in any order leave
// the others asked, and none that went.
TEST_F(SceneRenderFixture, AskedPassesFollowTheirCreationAndDestructionInAnyOrder) {
    BuildBuiltinPasses();
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}};
    for (const std::vector<int>& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        // Readers at 1 and 3; plain passes that sample nothing at 0 and 2.
        std::vector<std::unique_ptr<StubPass>> passes;
        for (int i = 0; i < 4; ++i) {
            passes.push_back(std::make_unique<StubPass>(
                TransformVertex, i % 2 ? ShadowColorReaderFragment : FlatColorFragment));
            passes.back()->pass.Evaluate();
        }
        int readersLeft = 2;
        for (int index : order) {
            EXPECT_EQ(Pass::AnyMaySample(GlobalSkylightColorTexture), readersLeft > 0);
            if (index % 2) --readersLeft;
            passes[static_cast<size_t>(index)].reset();
        }
        EXPECT_FALSE(Pass::AnyMaySample(GlobalSkylightColorTexture));
    }
}

}  // namespace
