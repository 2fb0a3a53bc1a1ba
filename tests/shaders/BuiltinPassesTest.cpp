#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "shaders/EngineStubTexts.h"
#include "shaders/PassDrawing.h"
#include "shaders/PassTestSupport.h"
#include "render/EngineServices.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTargets.h"
#include "support/GLCallLog.h"

namespace {

class BuiltinPassesTest : public GLServicesTest {
protected:
    void SetUp() override {
        GLServicesTest::SetUp();
        if (HasFatalFailure()) return;
        builtin = InstallBuiltinPasses();
    }

    BuiltinPasses& Passes() { return *builtin->Get(); }

    StubLibraryScope library{EngineStubTexts()};
    std::unique_ptr<BuiltinPassesScope> builtin;
};

struct PassSettings {
    const char* name;
    Pass BuiltinPasses::*pass;
    const char* vertexStub;
    const char* fragmentStub;
    bool depthTest;
    float faceMode;
    float blending;
};

TEST_F(BuiltinPassesTest, PassesAreSetUpFromTheirStubs) {
    const PassSettings settings[] = {
        {"shadow", &BuiltinPasses::shadowPass, "material/solid/shadowPass-vertex",
         "material/solid/shadowPass-fragment", true, 1.0f, 0.0f},
        {"first horizontal", &BuiltinPasses::blurHorizontalFirst, "postprocess/fullscreen-vertex",
         "postprocess/gaussianblur-horizontal-first", false, 0.5f, 1.0f},
        {"horizontal", &BuiltinPasses::blurHorizontal, "postprocess/fullscreen-vertex",
         "postprocess/gaussianblur-horizontal", false, 0.5f, 1.0f},
        {"vertical", &BuiltinPasses::blurVertical, "postprocess/fullscreen-vertex",
         "postprocess/gaussianblur-vertical", false, 0.5f, 1.0f},
        {"blend", &BuiltinPasses::blurBlend, "postprocess/fullscreen-vertex",
         "postprocess/gaussianblur-blend", false, 0.5f, 1.0f},
    };
    for (const PassSettings& s : settings) {
        SCOPED_TRACE(s.name);
        Pass& pass = Passes().*s.pass;
        EXPECT_EQ(pass.vertexShader.Get(), library.Get(s.vertexStub));
        EXPECT_EQ(pass.fragmentShader.Get(), library.Get(s.fragmentStub));
        EXPECT_EQ(pass.uberShader.Get(), library.Get("uber"));
        EXPECT_EQ(pass.renderState.depthTest, s.depthTest);
        EXPECT_EQ(pass.faceMode.Default(), s.faceMode);
        EXPECT_EQ(pass.blending.Default(), s.blending);
        pass.Evaluate();
        EXPECT_TRUE(pass.HasProgram());
    }
    // The service is its shadow pass too: both start at the same address.
    EXPECT_EQ(static_cast<void*>(&Passes()), static_cast<void*>(&Passes().shadowPass));
}

TEST_F(BuiltinPassesTest, QuadCoversTheViewportAndGoesWithTheService) {
    const GpuMesh& quad = *Passes().quad;
    EXPECT_EQ(quad.format, GpuResourceManager::positionTexCoordFormat);
    EXPECT_EQ(quad.vertexCount, 4);
    EXPECT_EQ(quad.indexData, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    const float expected[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
    ASSERT_EQ(quad.vertexData.size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(quad.vertexData.data(), expected, sizeof(expected)), 0);

    const size_t meshes = EngineServices::gpuResources->MeshCount();
    builtin.reset();
    EXPECT_EQ(EngineServices::gpuResources->MeshCount(), meshes - 1);
}

TEST(BuiltinPasses, DownsampleLevelsFollowTheWidth) {
    const std::pair<int, int> cases[] = {{1920, 4}, {1280, 4}, {1024, 3}, {1025, 4}, {512, 2},
                                         {257, 2},  {256, 1},  {129, 1},  {1, 1},    {0, 1}};
    for (const auto& [width, levels] : cases)
        EXPECT_EQ(BuiltinPasses::DownsampleLevels(width), levels) << width;
}

struct PostProcessCase {
    const char* name;
    int width;
    int height;
    int levels;
    int smallestBuffer;  // the post buffer that holds the smallest level
    Vec2 relativeSize;
};

class PostProcessTest : public BuiltinPassesTest,
                        public ::testing::WithParamInterface<PostProcessCase> {
protected:
    // Post buffers blue, so a read from the wrong place shows; the G-buffer red
    // up to a sixteenth of its width and green beyond, so the picture shows
    // which level the blur started from and how the blend scales it.
    void Paint(RenderTargets& targets, int width, int height) {
        OpenGLAPI& gl = *EngineServices::openGL;
        for (unsigned frameBuffer : targets.postFrameBuffers) {
            gl.BindFrameBuffer(frameBuffer);
            gl.SetViewport(0, 0, width, height, 0.0f, 1.0f);
            gl.Clear(true, false, 0x0000FF);
        }
        gl.BindFrameBuffer(targets.gBufferFrameBuffer);
        gl.Clear(true, true, 0xFF0000);
        glEnable(GL_SCISSOR_TEST);
        glScissor(width / 16, 0, width, height);
        gl.Clear(true, false, 0x00FF00);
        glDisable(GL_SCISSOR_TEST);
        gl.BindFrameBuffer(0);  // so that every bind of the frame is a call of its own
    }
};

// The calls that change something: each one that repeats the call before it,
// or the state in effect at the start, is left out.
std::vector<std::string> WithoutRepeats(const std::vector<std::string>& calls,
                                        std::string inEffect) {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        if (call != inEffect) out.push_back(call);
        inEffect = call;
    }
    return out;
}

// The framebuffers bound to target, in call order.
std::vector<std::string> Binds(const GLCallLog& log, GLenum target) {
    std::vector<std::string> out;
    const std::string prefix = "glBindFramebuffer(" + std::to_string(target) + ", ";
    for (const std::string& call : log.CallsOf("glBindFramebuffer"))
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
}

TEST_P(PostProcessTest, BlitsBlursAndBlends) {
    const PostProcessCase& c = GetParam();
    const int w = c.width >> (c.levels - 1);
    const int h = c.height >> (c.levels - 1);
    RenderTargets targets(*EngineServices::openGL, *EngineServices::gpuResources,
                          Vec2(float(c.width), float(c.height)));
    GlobalUniforms globals;
    Paint(targets, c.width, c.height);
    // Link outside the log: only the frame's own calls are looked at.
    for (Pass* pass : {&Passes().blurHorizontalFirst, &Passes().blurHorizontal,
                       &Passes().blurVertical, &Passes().blurBlend})
        pass->Evaluate();

    const OpenGLStateCache& cache = EngineServices::openGL->Cache();
    const std::string programBefore = GLCall("glUseProgram", GLuint(cache.program));
    const std::string viewportBefore = GLCall("glViewport", cache.viewport[0], cache.viewport[1],
                                              cache.viewport[2], cache.viewport[3]);
    GLCallLog log;
    Passes().PostProcess(targets, globals);

    std::vector<std::string> blits, readBinds, drawBinds;
    for (int level = 0; level < c.levels; ++level) {
        const int sourceWidth = level ? c.width >> (level - 1) : c.width;
        const int sourceHeight = level ? c.height >> (level - 1) : c.height;
        blits.push_back(GLCall("glBlitFramebuffer", 0, 0, sourceWidth, sourceHeight, 0, 0,
                               c.width >> level, c.height >> level, GL_COLOR_BUFFER_BIT,
                               GL_LINEAR));
        readBinds.push_back(
            GLCall("glBindFramebuffer", GL_READ_FRAMEBUFFER,
                   level ? targets.postFrameBuffers[(level - 1) % 2] : targets.gBufferFrameBuffer));
        drawBinds.push_back(
            GLCall("glBindFramebuffer", GL_DRAW_FRAMEBUFFER, targets.postFrameBuffers[level % 2]));
    }
    EXPECT_EQ(log.CallsOf("glBlitFramebuffer"), blits);
    EXPECT_EQ(Binds(log, GL_READ_FRAMEBUFFER), readBinds);
    EXPECT_EQ(Binds(log, GL_DRAW_FRAMEBUFFER), drawBinds);
    EXPECT_EQ((c.levels - 1) % 2, c.smallestBuffer);

    // Twenty steps alternate between the post buffers, starting with the one
    // the smallest level is not in; then the window.
    std::vector<std::string> stepBinds;
    std::vector<std::string> programs;
    for (int step = 0; step < BuiltinPasses::BlurStepCount; ++step) {
        stepBinds.push_back(GLCall("glBindFramebuffer", GL_FRAMEBUFFER,
                                   targets.postFrameBuffers[(1 - c.smallestBuffer + step) % 2]));
        const Pass& pass = step == 0 ? Passes().blurHorizontalFirst
                                     : (step % 2 ? Passes().blurVertical : Passes().blurHorizontal);
        programs.push_back(GLCall("glUseProgram", GLuint(pass.program)));
    }
    stepBinds.push_back(GLCall("glBindFramebuffer", GL_FRAMEBUFFER, 0u));
    programs.push_back(GLCall("glUseProgram", GLuint(Passes().blurBlend.program)));
    EXPECT_EQ(Binds(log, GL_FRAMEBUFFER), stepBinds);
    // A program or viewport already in effect is not set again (the blur steps may share a program).
    EXPECT_EQ(log.CallsOf("glUseProgram"), WithoutRepeats(programs, programBefore));
    EXPECT_EQ(log.Count("glDrawElementsInstanced"), size_t(BuiltinPasses::BlurStepCount + 1));

    // The steps draw the smallest level's area; the final picture covers the target.
    EXPECT_EQ(log.CallsOf("glViewport"),
              WithoutRepeats(
                  {GLCall("glViewport", 0, 0, w, h), GLCall("glViewport", 0, 0, c.width, c.height)},
                  viewportBefore));
    // The first two steps clear that area and one texel beyond it, scissored, and
    // leave the scissor test off.
    EXPECT_EQ(log.CallsOf("glClear"),
              (std::vector<std::string>(2, GLCall("glClear", GL_COLOR_BUFFER_BIT))));
    EXPECT_EQ(log.CallsOf("glScissor"),
              (std::vector<std::string>(2, GLCall("glScissor", 0, 0, w + 1, h + 1))));
    EXPECT_EQ(log.CallsOf("glEnable"),
              (std::vector<std::string>(2, GLCall("glEnable", GL_SCISSOR_TEST))));
    EXPECT_EQ(log.CallsOf("glDisable"),
              (std::vector<std::string>(2, GLCall("glDisable", GL_SCISSOR_TEST))));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    // Step 0 reads the smallest level.
    std::vector<std::string> textureBinds = log.CallsOf("glBindTexture");
    ASSERT_FALSE(textureBinds.empty());
    EXPECT_EQ(textureBinds[0], GLCall("glBindTexture", GL_TEXTURE_2D,
                                      targets.postTextures[c.smallestBuffer]->texture));

    EXPECT_EQ(globals.gPPGaussRelativeSize, c.relativeSize);
    EXPECT_EQ(globals.gPPGaussPixelSize, Vec2(1.0f / float(c.width), 1.0f / float(c.height)));
    EXPECT_EQ(globals.gGBufferSourceA, targets.gBufferColor);
    EXPECT_EQ(globals.gPPGauss,
              targets.postTextures[(c.smallestBuffer + BuiltinPasses::BlurStepCount) % 2]);

    // The blend scales the blurred level back to the target: the red edge stays at a sixteenth.
    const int edge = c.width / 16;
    EXPECT_EQ(ReadPixel(edge - 8, 10), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(edge + 8, 10), (Pixel{0, 255, 0, 255}));

    // In both blur buffers the column and the row just past the area are black,
    // where the blend's filtered reads reach; further out the larger levels the
    // blits left there stay, not cleared.
    const Vec4 black(0, 0, 0, 1);
    for (unsigned frameBuffer : {targets.postFrameBuffers[0], targets.postFrameBuffers[1]}) {
        SCOPED_TRACE(frameBuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer);
        if (w < c.width) {
            for (const Vec4& texel : ReadPixelsFloat(w, 0, 1, h + 1)) EXPECT_EQ(texel, black);
            if (w + 1 < c.width) {
                EXPECT_FALSE(ReadPixelsFloat(w + 1, 0, 1, 1)[0] == black);
            }
        }
        if (h < c.height) {
            for (const Vec4& texel : ReadPixelsFloat(0, h, w, 1)) EXPECT_EQ(texel, black);
            if (h + 1 < c.height) {
                EXPECT_FALSE(ReadPixelsFloat(0, h + 1, 1, 1)[0] == black);
            }
        }
    }
    EngineServices::openGL->ForgetState();  // the read binding above bypassed the cache
    globals = GlobalUniforms();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PostProcessTest,
    ::testing::Values(PostProcessCase{"Width1920", 1920, 1080, 4, 1, Vec2(0.125f, 0.125f)},
                      PostProcessCase{"Width1024", 1024, 768, 3, 0, Vec2(0.25f, 0.25f)},
                      PostProcessCase{"Width256", 256, 144, 1, 0, Vec2(1.0f, 1.0f)}),
    [](const ::testing::TestParamInfo<PostProcessCase>& info) { return info.param.name; });

TEST_F(BuiltinPassesTest, PostProcessDrawsNothingWhileAPassHasNoProgram) {
    allowDriverErrors = true;  // the broken stub's compile error
    library.SetSource(
        "postprocess/gaussianblur-vertical",
        ":name \"vertical\"\n:output vec4 blurred\nSHADER {\n  blurred = broken;\n}\n");
    RenderTargets targets(*EngineServices::openGL, *EngineServices::gpuResources, Vec2(256, 144));
    GlobalUniforms globals;
    const OpenGLStateCache& cache = EngineServices::openGL->Cache();
    const std::string programBefore = GLCall("glUseProgram", GLuint(cache.program));
    const std::string viewportBefore = GLCall("glViewport", cache.viewport[0], cache.viewport[1],
                                              cache.viewport[2], cache.viewport[3]);
    GLCallLog log;
    Passes().PostProcess(targets, globals);
    EXPECT_FALSE(Passes().blurVertical.HasProgram());
    EXPECT_TRUE(Passes().blurHorizontal.HasProgram());
    EXPECT_EQ(log.Count("glBlitFramebuffer"), 0u);
    EXPECT_EQ(log.Count("glDrawElementsInstanced"), 0u);
    EXPECT_EQ(log.Count("glBindFramebuffer"), 0u);
    EXPECT_EQ(globals.gPPGauss, nullptr);
}

}  // namespace
