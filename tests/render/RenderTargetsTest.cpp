// The render targets at two sizes, their framebuffers as the driver sees them,
// and the globals each bind writes.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/EngineServices.h"
#include "render/GlobalUniforms.h"
#include "render/GpuResourceManager.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTargets.h"
#include "render/TextureFormat.h"
#include "support/GLCallLog.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"

namespace {

GLint TextureLevelParameter(const GpuTexture* texture, GLenum name) {
    GLint value = 0;
    glGetTextureLevelParameteriv(texture->texture, 0, name, &value);
    return value;
}

GLint GetInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

std::vector<GLint> Viewport() {
    std::vector<GLint> viewport(4);
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    return viewport;
}

struct TargetSize {
    int width;
    int height;
};

class RenderTargetsTest : public GLServicesTest, public ::testing::WithParamInterface<TargetSize> {
protected:
    Vec2 Size() const { return Vec2(float(GetParam().width), float(GetParam().height)); }
};

}  // namespace

TEST_P(RenderTargetsTest, CreatesEveryTargetComplete) {
    const int width = GetParam().width, height = GetParam().height;
    LogCapture log;
    GLCallLog calls;
    RenderTargets targets(*EngineServices::openGL, *EngineServices::gpuResources, Size());
    EXPECT_EQ(targets.GetSize(), Size());
    // Six of the screen's size and the shadow map's depth; its colour waits for a first draw.
    EXPECT_EQ(calls.Count("glGenTextures"), 7u);
    EXPECT_EQ(calls.Count("glTexImage2DMultisample"), 2u);
    EXPECT_EQ(calls.Count("glGenFramebuffers"), 6u);
    EXPECT_TRUE(log.Messages().empty());

    struct Expected {
        const GpuTexture* texture;
        int format;
        int width, height;
        bool multisample;
    };
    const int shadow = targets.ShadowMapSize();
    EXPECT_EQ(shadow, RenderTargets::DefaultShadowMapSize);
    const Expected expected[] = {
        {targets.gBufferDepth, Depth32F, width, height, true},
        {targets.gBufferColor, RGBA16F, width, height, true},
        {targets.secondaryTexture, RGBA16F, width, height, false},
        {targets.shadowDepth, Depth32F, shadow, shadow, false},
        {targets.postTextures[0], RGBA16F, width, height, false},
        {targets.postTextures[1], RGBA16F, width, height, false},
        {targets.postTextures[2], RGBA16F, width, height, false},
    };
    for (const Expected& row : expected) {
        ASSERT_NE(row.texture, nullptr);
        EXPECT_EQ(row.texture->format, row.format);
        EXPECT_EQ(row.texture->multisample, row.multisample);
        EXPECT_EQ(TextureLevelParameter(row.texture, GL_TEXTURE_WIDTH), row.width);
        EXPECT_EQ(TextureLevelParameter(row.texture, GL_TEXTURE_HEIGHT), row.height);
        EXPECT_EQ(TextureLevelParameter(row.texture, GL_TEXTURE_SAMPLES),
                  row.multisample ? EngineServices::openGL->SampleCount() : 0);
    }
    const unsigned frameBuffers[] = {targets.gBufferFrameBuffer,  targets.secondaryFrameBuffer,
                                     targets.shadowFrameBuffer,   targets.postFrameBuffers[0],
                                     targets.postFrameBuffers[1], targets.postFrameBuffers[2]};
    for (unsigned frameBuffer : frameBuffers) {
        EXPECT_NE(frameBuffer, 0u);
        EXPECT_EQ(glCheckNamedFramebufferStatus(frameBuffer, GL_FRAMEBUFFER),
                  GLenum(GL_FRAMEBUFFER_COMPLETE));
    }
    EXPECT_EQ(targets.shadowColor, nullptr);
    EXPECT_EQ(targets.screenFrameBuffer, 0u);
    // The last framebuffer made stays bound.
    EXPECT_EQ(GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), GLint(targets.postFrameBuffers[2]));
}

TEST_P(RenderTargetsTest, SameSizeChangesNothing) {
    RenderTargets targets(*EngineServices::openGL, *EngineServices::gpuResources, Size());
    GLCallLog calls;
    targets.SetSize(Size());
    EXPECT_TRUE(calls.Calls().empty());
}

TEST_P(RenderTargetsTest, NewSizeRemakesAllButTheShadowMap) {
    RenderTargets targets(*EngineServices::openGL, *EngineServices::gpuResources, Size());
    targets.DrawShadowColor(true);
    const unsigned shadowFrameBuffer = targets.shadowFrameBuffer;
    const GpuTexture* shadowDepth = targets.shadowDepth;
    const GpuTexture* shadowColor = targets.shadowColor;
    const unsigned oldColor = targets.gBufferColor->texture;
    const unsigned oldFrameBuffer = targets.gBufferFrameBuffer;

    GLCallLog calls;
    targets.SetSize(Vec2(200.5f, 100.9f));
    EXPECT_EQ(targets.GetSize(), Vec2(200.5f, 100.9f));
    EXPECT_EQ(calls.Count("glDeleteFramebuffers"), 5u);
    EXPECT_EQ(calls.Count("glDeleteTextures"), 6u);
    EXPECT_EQ(calls.Count("glGenFramebuffers"), 5u);
    EXPECT_EQ(calls.Count("glGenTextures"), 6u);
    EXPECT_FALSE(glIsTexture(oldColor));
    EXPECT_FALSE(glIsFramebuffer(oldFrameBuffer));
    EXPECT_EQ(targets.shadowFrameBuffer, shadowFrameBuffer);
    EXPECT_EQ(targets.shadowDepth, shadowDepth);
    EXPECT_EQ(targets.shadowColor, shadowColor);
    // Sizes are truncated to whole pixels.
    EXPECT_EQ(TextureLevelParameter(targets.gBufferColor, GL_TEXTURE_WIDTH), 200);
    EXPECT_EQ(TextureLevelParameter(targets.postTextures[2], GL_TEXTURE_HEIGHT), 100);
    EXPECT_EQ(glCheckNamedFramebufferStatus(targets.gBufferFrameBuffer, GL_FRAMEBUFFER),
              GLenum(GL_FRAMEBUFFER_COMPLETE));
}

TEST_P(RenderTargetsTest, EachBindWritesTheGlobalsOfItsTarget) {
    const int width = GetParam().width, height = GetParam().height;
    RenderTargets targets(*EngineServices::openGL, *EngineServices::gpuResources, Size());
    GlobalUniforms globals;
    const float shadowRecip = 1.0f / 2048.0f;

    targets.BindShadowMap(globals);
    EXPECT_EQ(globals.gRenderTargetSize, Vec2(2048, 2048));
    EXPECT_EQ(globals.gRenderTargetSizeRecip, Vec2(shadowRecip, shadowRecip));
    EXPECT_EQ(globals.gGBufferSampleCount, 1.0f);
    EXPECT_EQ(globals.gSecondaryTexture, nullptr);
    EXPECT_EQ(globals.gDepthBufferSource, nullptr);
    EXPECT_EQ(globals.gGBufferSourceA, nullptr);
    EXPECT_EQ(globals.gSkylightTextureSizeRecip, 0.00048828125f);
    EXPECT_EQ(GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), GLint(targets.shadowFrameBuffer));
    EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 2048, 2048}));

    targets.BindScreen(globals);
    EXPECT_EQ(globals.gDepthBufferSource, targets.gBufferDepth);
    EXPECT_EQ(globals.gGBufferSourceA, targets.gBufferColor);
    EXPECT_EQ(GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 2048, 2048}));  // left as it was

    targets.BindGBuffer(globals);
    EXPECT_EQ(globals.gRenderTargetSize, Size());
    EXPECT_EQ(globals.gRenderTargetSizeRecip, Vec2(1.0f / width, 1.0f / height));
    // The samples the G-buffer really has, 8 where the driver allows it.
    EXPECT_EQ(globals.gGBufferSampleCount, float(EngineServices::openGL->SampleCount()));
    EXPECT_EQ(globals.gSecondaryTexture, targets.secondaryTexture);
    EXPECT_EQ(globals.gDepthBufferSource, nullptr);
    EXPECT_EQ(globals.gGBufferSourceA, nullptr);
    EXPECT_EQ(globals.gSkylightTextureSizeRecip, 0.00048828125f);
    EXPECT_EQ(GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), GLint(targets.gBufferFrameBuffer));
    EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, width, height}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RenderTargetsTest,
                         ::testing::Values(TargetSize{1920, 1080}, TargetSize{320, 180}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

namespace {

class RenderTargetsPixelTest : public GLServicesTest {};

}  // namespace

// The multisampled G-buffer clears and resolves into the secondary buffer,
// values above 1 included.
TEST_F(RenderTargetsPixelTest, GBufferResolvesIntoTheSecondaryBuffer) {
    RenderTargets targets(*EngineServices::openGL, *EngineServices::gpuResources, Vec2(64, 32));
    GlobalUniforms globals;
    OpenGLAPI& gl = *EngineServices::openGL;
    targets.BindGBuffer(globals);
    gl.Clear(true, true, 0x336699);
    gl.BlitFrameBuffer(targets.gBufferFrameBuffer, targets.secondaryFrameBuffer, 0, 0, 64, 32, 0, 0,
                       64, 32);
    gl.BindFrameBuffer(targets.secondaryFrameBuffer);
    std::vector<Vec4> pixels = ReadPixelsFloat(0, 0, 64, 32);
    for (const Vec4& pixel : pixels) {
        ASSERT_NEAR(pixel.x, 0x33 / 255.0f, 1e-3f);
        ASSERT_NEAR(pixel.y, 0x66 / 255.0f, 1e-3f);
        ASSERT_NEAR(pixel.z, 0x99 / 255.0f, 1e-3f);
        ASSERT_EQ(pixel.w, 1.0f);
    }
}

TEST_F(RenderTargetsPixelTest, DestructionFreesEveryTarget) {
    std::vector<unsigned> textures, frameBuffers;
    {
        RenderTargets targets(*EngineServices::openGL, *EngineServices::gpuResources, Vec2(32, 32));
        targets.DrawShadowColor(true);
        for (const GpuTexture* texture :
             {targets.gBufferDepth, targets.gBufferColor, targets.secondaryTexture,
              targets.shadowDepth, targets.shadowColor, targets.postTextures[0],
              targets.postTextures[1], targets.postTextures[2]})
            textures.push_back(texture->texture);
        frameBuffers = {targets.gBufferFrameBuffer,  targets.secondaryFrameBuffer,
                        targets.shadowFrameBuffer,   targets.postFrameBuffers[0],
                        targets.postFrameBuffers[1], targets.postFrameBuffers[2]};
    }
    for (unsigned texture : textures) EXPECT_FALSE(glIsTexture(texture)) << texture;
    for (unsigned frameBuffer : frameBuffers)
        EXPECT_FALSE(glIsFramebuffer(frameBuffer)) << frameBuffer;
}

// A quality setting gives another shadow map size: the textures, the viewport
// and the globals that describe the shadow map follow it.
TEST_F(GLServicesTest, ShadowMapTakesTheSizeItIsGiven) {
    RenderTargets targets(*EngineServices::openGL, *EngineServices::gpuResources, Vec2(64, 32),
                          1024);
    targets.DrawShadowColor(true);
    EXPECT_EQ(targets.ShadowMapSize(), 1024);
    EXPECT_EQ(TextureLevelParameter(targets.shadowDepth, GL_TEXTURE_WIDTH), 1024);
    EXPECT_EQ(TextureLevelParameter(targets.shadowColor, GL_TEXTURE_HEIGHT), 1024);
    GlobalUniforms globals;
    targets.BindShadowMap(globals);
    EXPECT_EQ(globals.gRenderTargetSize, Vec2(1024, 1024));
    EXPECT_EQ(globals.gSkylightTextureSizeRecip, 1.0f / 1024.0f);
    EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 1024, 1024}));
    targets.BindGBuffer(globals);
    EXPECT_EQ(globals.gSkylightTextureSizeRecip, 1.0f / 1024.0f);
}

namespace {

// Leaves the shadow framebuffer bound.
GLint ShadowDrawBuffer(const RenderTargets& targets) {
    EngineServices::openGL->BindFrameBuffer(targets.shadowFrameBuffer);
    return GetInteger(GL_DRAW_BUFFER0);
}

}  // namespace

// The shadow map's colour costs its memory only once something draws it: it is
// made by the first draw, a complete part of the shadow framebuffer that clears
// and reads back, and kept from then on, drawn or not.
TEST_F(RenderTargetsPixelTest, ShadowColorIsMadeByItsFirstDrawAndKept) {
    RenderTargets targets(*EngineServices::openGL, *EngineServices::gpuResources, Vec2(32, 32), 64);
    OpenGLAPI& gl = *EngineServices::openGL;
    const unsigned shadowFrameBuffer = targets.shadowFrameBuffer;
    EXPECT_EQ(targets.shadowColor, nullptr);
    EXPECT_EQ(ShadowDrawBuffer(targets), GL_NONE);
    {
        GLCallLog calls;
        targets.DrawShadowColor(false);  // as it is: nothing to make
        EXPECT_EQ(calls.Count("glGenTextures"), 0u);
    }

    GLCallLog calls;
    targets.DrawShadowColor(true);
    EXPECT_EQ(calls.Count("glGenTextures"), 1u);
    ASSERT_NE(targets.shadowColor, nullptr);
    EXPECT_EQ(targets.shadowColor->format, RGBA16F);
    EXPECT_EQ(TextureLevelParameter(targets.shadowColor, GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(TextureLevelParameter(targets.shadowColor, GL_TEXTURE_HEIGHT), 64);
    EXPECT_EQ(targets.shadowFrameBuffer, shadowFrameBuffer);
    EXPECT_EQ(glCheckNamedFramebufferStatus(shadowFrameBuffer, GL_FRAMEBUFFER),
              GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(ShadowDrawBuffer(targets), GL_COLOR_ATTACHMENT0);
    GlobalUniforms globals;
    targets.BindShadowMap(globals);
    gl.Clear(true, true, 0x336699);
    glNamedFramebufferReadBuffer(shadowFrameBuffer, GL_COLOR_ATTACHMENT0);
    for (const Vec4& pixel : ReadPixelsFloat(0, 0, 64, 64)) {
        ASSERT_NEAR(pixel.x, 0x33 / 255.0f, 1e-3f);
        ASSERT_NEAR(pixel.z, 0x99 / 255.0f, 1e-3f);
    }

    const GpuTexture* made = targets.shadowColor;
    targets.DrawShadowColor(false);
    EXPECT_EQ(ShadowDrawBuffer(targets), GL_NONE);
    targets.DrawShadowColor(true);
    EXPECT_EQ(targets.shadowColor, made);
    EXPECT_EQ(calls.Count("glGenTextures"), 1u);
}
