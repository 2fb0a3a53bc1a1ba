// The state cache of the OpenGL layer, checked by counting the real OpenGL
// calls that reach the driver and by reading the driver's state back.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "graph/NodeType.h"
#include "render/OpenGLAPI.h"
#include "render/TextureFormat.h"
#include "support/GLCallLog.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"

using Calls = std::vector<std::string>;

namespace {

// The layer's operations take the enum types: a bare number, such as
// SetFaceMode(5), does not compile.
template <auto operation, typename... Arguments>
constexpr bool Accepts = std::is_invocable_v<decltype(operation), OpenGLAPI&, Arguments...>;

// The assertions come in pairs that differ only in the enum argument. The accepting one proves the
// rest of the argument list right, so the refusing one can fail to match only because int does not
// convert to the enum.
static_assert(Accepts<&OpenGLAPI::SetFaceMode, FaceMode>);
static_assert(!Accepts<&OpenGLAPI::SetFaceMode, int>);
static_assert(Accepts<&OpenGLAPI::SetBlendMode, BlendMode>);
static_assert(!Accepts<&OpenGLAPI::SetBlendMode, int>);
static_assert(Accepts<&OpenGLAPI::Draw, unsigned, int, PrimitiveType, int>);
static_assert(!Accepts<&OpenGLAPI::Draw, unsigned, int, int, int>);
static_assert(Accepts<&OpenGLAPI::SetUniform, int, NodeType, const void*>);
static_assert(!Accepts<&OpenGLAPI::SetUniform, int, int, const void*>);
static_assert(Accepts<&OpenGLAPI::EnableVertexAttribute, int, NodeType, int, int>);
static_assert(!Accepts<&OpenGLAPI::EnableVertexAttribute, int, int, int, int>);
static_assert(Accepts<&OpenGLAPI::CreateTexture, int, int, TextureFormat, bool, bool, bool>);
static_assert(!Accepts<&OpenGLAPI::CreateTexture, int, int, int, bool, bool, bool>);
// For these two the accepting half is the plain calls further down, in UnknownFormatFillsNothing
// and UploadAfterResetStateMakesUnitZeroActive, which pass an enum in the same place.
static_assert(!Accepts<&OpenGLAPI::FillTexture, int, int, int, const void*, bool>);
static_assert(!Accepts<&OpenGLAPI::UploadTexture, unsigned, int, int, int, const void*>);

// Modes outside the enums, as a corrupt value would arrive.
constexpr BlendMode UnknownBlend = static_cast<BlendMode>(5);
constexpr FaceMode UnknownFace = static_cast<FaceMode>(5);

// Asks the driver itself, past the layer's cache. The result is signed, which is why tests convert
// object names with GLint() before comparing.
GLint GetInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// A fresh layer per test, so every test starts from the constructor's state.
class OpenGLCacheTest : public GLTest {
protected:
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before the layer's constructor calls OpenGL. In that case gl stays null; TearDown still
    // runs, but finds no programs and empty lists and never touches it.
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        gl = std::make_unique<OpenGLAPI>();
    }
    // Objects are deleted through the layer before the base class finishes. A test that deletes
    // one of these itself has to clear the list or reset the program pointer, or the same name is
    // deleted a second time here.
    void TearDown() override {
        if (samplerProgram) gl->DeleteProgram(samplerProgram->program);
        if (drawProgram) gl->DeleteProgram(drawProgram->program);
        for (unsigned frameBuffer : frameBuffers) gl->DeleteFrameBuffer(frameBuffer);
        for (unsigned texture : textures) gl->DeleteTexture(texture);
        GLTest::TearDown();
    }

    // Creating a framebuffer leaves it bound, and its color texture leaves unit 0 active. A test
    // that counts binds must therefore first bind something else, or the call it waits for is
    // skipped.
    unsigned NewFrameBuffer() {
        unsigned color = NewTexture(RGBA8, false);
        frameBuffers.push_back(gl->CreateFrameBuffer(0, color, 0, false));
        return frameBuffers.back();
    }
    // Textures are 4 x 4, and with the last two flags off they get linear filtering and clamped
    // edges. Creation goes through unit 0 and makes it the active one, whatever unit a test had
    // selected.
    unsigned NewTexture(TextureFormat format, bool multisample) {
        textures.push_back(gl->CreateTexture(4, 4, format, multisample, false, false));
        return textures.back();
    }

    // Samplers are pointed at units through a program in use: sets flatSampler
    // (a sampler2D) and multisampleSampler (a sampler2DMS) to their locations.
    void UseSamplerProgram() {
        // Both samplers contribute to the color because a linker may drop a uniform that has no
        // effect, and the count of two below would then fail.
        samplerProgram = gl->CreateShaderFromSource(
            "#version 430 core\nvoid main() { gl_Position = vec4(0.0); }\n",
            "#version 430 core\nuniform sampler2D flatImage;\nuniform sampler2DMS multiImage;\n"
            "out vec4 color;\nvoid main() { color = texture(flatImage, vec2(0.0)) + "
            "texelFetch(multiImage, ivec2(0), 0); }\n");
        ASSERT_TRUE(samplerProgram);
        ASSERT_EQ(samplerProgram->samplers.size(), 2u);
        // The driver chooses the order in which it lists samplers, so they are told apart by name
        // and not by index.
        for (const SamplerInfo& sampler : samplerProgram->samplers)
            (sampler.name == "flatImage" ? flatSampler : multisampleSampler) = sampler.location;
        // glUniform1i writes to the program in use, so BindSampler needs this one current before
        // it can point a sampler at a unit.
        gl->UseProgram(samplerProgram->program);
    }
    // Draws need a program whose samplers do not share a unit.
    void UseDrawProgram() {
        drawProgram = gl->CreateShaderFromSource(
            "#version 430 core\nvoid main() { gl_Position = vec4(0.0); }\n",
            "#version 430 core\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n");
        ASSERT_TRUE(drawProgram);
        gl->UseProgram(drawProgram->program);
    }

    // A pointer and not a plain member, because the constructor calls OpenGL and so has to wait
    // until SetUp has a context.
    std::unique_ptr<OpenGLAPI> gl;
    std::unique_ptr<ShaderProgram> samplerProgram;
    std::unique_ptr<ShaderProgram> drawProgram;
    // -1 is OpenGL's own value for "no such uniform"; UseSamplerProgram replaces it.
    int flatSampler = -1;
    int multisampleSampler = -1;
    // Names owned by the fixture: whatever is in these two lists is deleted in TearDown.
    std::vector<unsigned> frameBuffers;
    std::vector<unsigned> textures;
};

}  // namespace

TEST_F(OpenGLCacheTest, ConstructionReportsTheVersionAndClampsSamples) {
    LogCapture log;
    // A second layer beside the fixture's, built after the capture starts so that the
    // constructor's messages are caught.
    OpenGLAPI constructed;
    EXPECT_TRUE(log.Contains("OpenGLAPI::OpenGLAPI()"));
    EXPECT_TRUE(log.Contains("]: OpenGL version 4.5 found."));
    EXPECT_EQ(log.CountAt(Error), 0u);
    GLint colorSamples = GetInteger(GL_MAX_COLOR_TEXTURE_SAMPLES);
    GLint depthSamples = GetInteger(GL_MAX_DEPTH_TEXTURE_SAMPLES);
    // The smallest of the three wins, since the color and depth textures of one framebuffer have
    // to agree on their sample count. With 8 requested and limits of 4 and 8, for example, the
    // result would be 4.
    EXPECT_EQ(constructed.SampleCount(),
              std::min({OpenGLAPI::RequestedSampleCount, int(colorSamples), int(depthSamples)}));
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
}

TEST_F(OpenGLCacheTest, ResetStateReachesOpenGLForEveryRenderStateAndUnsetsBindings) {
    unsigned frameBuffer = NewFrameBuffer();
    gl->BindFrameBuffer(frameBuffer);
    GLCallLog log;
    gl->ResetState();
    // All five calls are made although a fresh layer already holds these values: a reset does not
    // compare with the cache. Bindings are treated the other way round; they cause no call and are
    // only marked unset.
    EXPECT_EQ(log.Calls(), (Calls{GLCall("glDisable", GL_CULL_FACE), GLCall("glDisable", GL_BLEND),
                                  GLCall("glDisable", GL_DEPTH_TEST),
                                  GLCall("glClearColor", 0.0f, 0.0f, 0.0f, 1.0f),
                                  GLCall("glDepthMask", GL_TRUE)}));
    // Unset is -1 because 0 is a real binding: the window for a framebuffer, no texture for a
    // texture unit.
    EXPECT_EQ(gl->Cache().frameBuffer, -1);
    EXPECT_EQ(gl->Cache().activeUnit, -1);
    EXPECT_EQ(gl->Cache().textures2D[47], -1);
    log.Clear();
    gl->BindFrameBuffer(frameBuffer);  // unset: reaches OpenGL although it is bound
    EXPECT_EQ(log.Count("glBindFramebuffer"), 1u);
}

// After someone else drew with the context the layer forgets, without calling
// OpenGL, so that every next request reaches OpenGL, even one for what the
// cache held before.
TEST_F(OpenGLCacheTest, ForgetStateMakesNoCallAndLetsEveryNextRequestThrough) {
    UseDrawProgram();
    unsigned frameBuffer = NewFrameBuffer();
    RenderState state;
    state.depthTest = true;
    state.faceMode = CullBack;
    state.blendMode = BlendAlpha;
    // The same requests run twice. Without ForgetState in between, the second round would be
    // answered entirely from the cache and log nothing.
    auto request = [&] {
        gl->SetRenderState(state);
        gl->UseProgram(drawProgram->program);
        gl->BindFrameBuffer(frameBuffer);
        gl->SetViewport(0, 0, 4, 4, 0.0f, 1.0f);
        gl->SetClearColor(0x102030);
    };
    request();
    GLCallLog log;
    gl->ForgetState();
    EXPECT_TRUE(log.Calls().empty());
    request();
    // The second round repeats even glCullFace and glBlendFunc, so the remembered face and blend
    // function are dropped along with the on/off switches. The color splits into bytes: 0x102030
    // gives 16, 32 and 48, each divided by 255.
    EXPECT_EQ(log.Calls(),
              (Calls{GLCall("glEnable", GL_DEPTH_TEST), GLCall("glEnable", GL_CULL_FACE),
                     GLCall("glCullFace", GL_BACK), GLCall("glEnable", GL_BLEND),
                     GLCall("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA),
                     GLCall("glUseProgram", drawProgram->program),
                     GLCall("glBindFramebuffer", GL_FRAMEBUFFER, frameBuffer),
                     GLCall("glViewport", 0, 0, 4, 4), GLCall("glDepthRange", 0.0, 1.0),
                     GLCall("glClearColor", 0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1.0f)}));
}

TEST_F(OpenGLCacheTest, BindingTheSameFrameBufferTwiceMakesOneCall) {
    unsigned frameBuffer = NewFrameBuffer();
    // Creation left the framebuffer bound; without moving away first, neither bind below would
    // reach OpenGL.
    gl->BindFrameBuffer(0);
    GLCallLog log;
    gl->BindFrameBuffer(frameBuffer);
    gl->BindFrameBuffer(frameBuffer);
    EXPECT_EQ(log.Calls(), (Calls{GLCall("glBindFramebuffer", GL_FRAMEBUFFER, frameBuffer)}));
    EXPECT_EQ(GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), GLint(frameBuffer));
}

TEST_F(OpenGLCacheTest, BlitBindsOnlyTheTargetsThatDiffer) {
    unsigned a = NewFrameBuffer(), b = NewFrameBuffer();
    // Creating b left b bound. Binding a now makes it both the read and the draw target, so the
    // blit from a to b has only its draw target to change.
    gl->BindFrameBuffer(a);
    GLCallLog log;
    gl->BlitFrameBuffer(a, b, 0, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(log.Calls(), (Calls{GLCall("glBindFramebuffer", GL_DRAW_FRAMEBUFFER, b),
                                  GLCall("glBlitFramebuffer", 0, 0, 4, 4, 0, 0, 4, 4,
                                         GL_COLOR_BUFFER_BIT, GL_LINEAR)}));
}

// Binding a framebuffer after a blit must not be skipped: OpenGL's draw target
// is the blit's destination, whatever was bound before.
TEST_F(OpenGLCacheTest, BindAfterBlitReachesOpenGL) {
    unsigned a = NewFrameBuffer(), b = NewFrameBuffer();
    gl->BindFrameBuffer(a);
    gl->BlitFrameBuffer(a, b, 0, 0, 4, 4, 0, 0, 4, 4);
    GLCallLog log;
    gl->BindFrameBuffer(a);
    EXPECT_EQ(log.Calls(), (Calls{GLCall("glBindFramebuffer", GL_FRAMEBUFFER, a)}));
    EXPECT_EQ(GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), GLint(a));
    // And the next blit knows that both targets moved.
    log.Clear();
    // The bind above moved the read and the draw target back to a, so again only the draw side has
    // to go to b. A cache that still believed b was the draw target would make no call and copy a
    // onto itself.
    gl->BlitFrameBuffer(a, b, 0, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(log.Count("glBindFramebuffer"), 1u);
    EXPECT_EQ(GetInteger(GL_READ_FRAMEBUFFER_BINDING), GLint(a));
    EXPECT_EQ(GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), GLint(b));
}

TEST_F(OpenGLCacheTest, CreateFrameBufferLeavesItBoundAndComplete) {
    unsigned depth = NewTexture(Depth32F, false), color = NewTexture(RGBA16F, false);
    // Both logs start after the textures exist, so that only the calls and messages of the
    // framebuffer's creation are recorded.
    LogCapture messages;
    GLCallLog log;
    unsigned frameBuffer = gl->CreateFrameBuffer(depth, color, 0, false);
    frameBuffers.push_back(frameBuffer);
    EXPECT_EQ(log.Functions(),
              (Calls{"glGenFramebuffers", "glBindFramebuffer", "glFramebufferTexture2D",
                     "glFramebufferTexture2D", "glDrawBuffers", "glReadBuffer", "glDrawBuffer",
                     "glCheckFramebufferStatus"}));
    // Depth is attached first, then the color; the 0 passed as second color adds no attachment,
    // which leaves two calls.
    EXPECT_EQ(log.CallsOf("glFramebufferTexture2D"),
              (Calls{GLCall("glFramebufferTexture2D", GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                            GL_TEXTURE_2D, depth, 0),
                     GLCall("glFramebufferTexture2D", GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                            GL_TEXTURE_2D, color, 0)}));
    EXPECT_EQ(log.Count("glBindFramebuffer"), 1u);  // read and draw were bound with it
    EXPECT_EQ(GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), GLint(frameBuffer));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(messages.Messages().size(), 0u);
}

TEST_F(OpenGLCacheTest, CreateFrameBufferWithTwoColorsAttachesBoth) {
    unsigned first = NewTexture(RGBA8, false), second = NewTexture(RGBA8, false);
    // The 0 in first place means no depth. The new framebuffer stays bound, so the queries below
    // that name only GL_FRAMEBUFFER describe it.
    unsigned frameBuffer = gl->CreateFrameBuffer(0, first, second, false);
    frameBuffers.push_back(frameBuffer);
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(attached, GLint(second));
    // Attaching is not enough: a shader output reaches an attachment only if a draw buffer routes
    // it there, so the second one is checked as well.
    EXPECT_EQ(GetInteger(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(GetInteger(GL_DRAW_BUFFER1), GL_COLOR_ATTACHMENT1);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
}

TEST_F(OpenGLCacheTest, IncompleteFrameBufferIsLoggedAndStillReturned) {
    unsigned imageless = NewTexture(NoTextureFormat, false);  // an unknown format gets no image
    LogCapture log;
    unsigned frameBuffer = gl->CreateFrameBuffer(0, imageless, 0, false);
    // An incomplete framebuffer still owns a name, so it joins the list and is deleted like the
    // others.
    frameBuffers.push_back(frameBuffer);
    EXPECT_NE(frameBuffer, 0u);
    ASSERT_EQ(log.CountAt(Error), 1u);
    EXPECT_NE(log.At(Error)[0].find("OpenGLAPI::CreateFrameBuffer()"), std::string::npos);
    EXPECT_NE(log.At(Error)[0].find("]: Framebuffer incomplete, status: 0x8cd6\n"),
              std::string::npos);
    EXPECT_EQ(GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), GLint(frameBuffer));
}

namespace {

// One transition of the blend mode: the modes in before are applied first and not logged, so
// expected lists just what the switch to mode causes.
struct BlendCase {
    const char* name;
    std::vector<BlendMode> before;  // modes set first
    BlendMode mode;
    // Exact calls in order; an empty list means that nothing may reach OpenGL.
    Calls expected;
};

// The rows need three facts remembered separately: the mode last asked for, whether blending is
// on, and which function OpenGL holds. In NoneWhileOff the unknown mode has been recorded but
// blending was never switched on, so going to BlendNone differs in mode and still needs no call.
// In AlphaAfterNoneAfterAdditive the function held is still the additive one, so both an enable
// and a new function are due.
const BlendCase blendCases[] = {
    {"AdditiveTwice", {BlendAdditive}, BlendAdditive, {}},
    {"AdditiveFromNone",
     {},
     BlendAdditive,
     {GLCall("glEnable", GL_BLEND), GLCall("glBlendFunc", GL_ONE, GL_ONE)}},
    {"AlphaAfterAdditive",
     {BlendAdditive},
     BlendAlpha,
     {GLCall("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}},
    {"NoneAfterAlpha", {BlendAlpha}, BlendNone, {GLCall("glDisable", GL_BLEND)}},
    {"NoneWhileOff", {UnknownBlend}, BlendNone, {}},
    {"UnknownMode", {BlendAdditive}, UnknownBlend, {}},
    // The unknown mode changed nothing in OpenGL: the function is still in effect.
    {"AdditiveAfterUnknownWhileOn", {BlendAdditive, UnknownBlend}, BlendAdditive, {}},
    // Switching blending off keeps the function: on again needs only the enable.
    {"AdditiveAgainAfterNone",
     {BlendAdditive, BlendNone},
     BlendAdditive,
     {GLCall("glEnable", GL_BLEND)}},
    {"AlphaAfterNoneAfterAdditive",
     {BlendAdditive, BlendNone},
     BlendAlpha,
     {GLCall("glEnable", GL_BLEND), GLCall("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}},
};

// Each row runs as a test of its own with a fresh layer, so the modes one row sets cannot shorten
// the calls of the next.
class BlendModeTest : public OpenGLCacheTest, public ::testing::WithParamInterface<BlendCase> {};

}  // namespace

TEST_P(BlendModeTest, MakesOnlyTheNeededCalls) {
    const BlendCase& blend = GetParam();
    for (BlendMode mode : blend.before) gl->SetBlendMode(mode);
    GLCallLog log;
    gl->SetBlendMode(blend.mode);
    EXPECT_EQ(log.Calls(), blend.expected);
    // The mode asked for is recorded even when it is unknown and caused no call.
    EXPECT_EQ(gl->Cache().blendMode, blend.mode);
    // Compares the driver's switch with the cached one, which is kept apart from the mode: after
    // an unknown mode the two say different things.
    EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), gl->Cache().blendEnabled);
}

// The rows' names become part of the test names, so they have to be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Cases, BlendModeTest, ::testing::ValuesIn(blendCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Built like BlendCase: before is applied unlogged, and expected holds the calls of the last
// switch alone.
struct FaceCase {
    const char* name;
    std::vector<FaceMode> before;
    FaceMode mode;
    Calls expected;
};

// Two facts lie behind the mode here: whether culling is on and which face OpenGL culls. In
// FrontAfterUnknownWhileBack, CullBack switched culling on, the unknown mode changed neither fact,
// and so CullFront has only the face to set.
const FaceCase faceCases[] = {
    {"NoneTwice", {}, CullNone, {}},
    {"Front", {}, CullFront, {GLCall("glEnable", GL_CULL_FACE), GLCall("glCullFace", GL_FRONT)}},
    {"Back", {}, CullBack, {GLCall("glEnable", GL_CULL_FACE), GLCall("glCullFace", GL_BACK)}},
    {"BackTwice", {CullBack}, CullBack, {}},
    {"UnknownMakesNoCall", {}, UnknownFace, {}},
    // The unknown mode changed nothing in OpenGL: culling is still off.
    {"NoneAfterUnknown", {UnknownFace}, CullNone, {}},
    {"FrontAfterUnknownWhileBack",
     {CullBack, UnknownFace},
     CullFront,
     {GLCall("glCullFace", GL_FRONT)}},
    // Culling stays on between front and back; the culled face stays while it is off.
    {"BackAfterFront", {CullFront}, CullBack, {GLCall("glCullFace", GL_BACK)}},
    {"FrontAgainAfterNone", {CullFront, CullNone}, CullFront, {GLCall("glEnable", GL_CULL_FACE)}},
};

class FaceModeTest : public OpenGLCacheTest, public ::testing::WithParamInterface<FaceCase> {};

}  // namespace

TEST_P(FaceModeTest, MakesOnlyTheNeededCalls) {
    const FaceCase& face = GetParam();
    for (FaceMode mode : face.before) gl->SetFaceMode(mode);
    GLCallLog log;
    gl->SetFaceMode(face.mode);
    EXPECT_EQ(log.Calls(), face.expected);
    // As with blending, the cache keeps the requested mode, known or not; what OpenGL really does
    // must be remembered elsewhere for the next switch to be right.
    EXPECT_EQ(gl->Cache().faceMode, face.mode);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaceModeTest, ::testing::ValuesIn(faceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenGLCacheTest, RenderStateSwitchesTheDepthTestOnlyWhenItChanges) {
    RenderState state;
    state.depthTest = true;
    state.faceMode = CullBack;
    state.blendMode = BlendAlpha;
    GLCallLog log;
    gl->SetRenderState(state);
    // The repeat has to add nothing: the five calls below all belong to the first request, which
    // starts with depth test, culling and blending off.
    gl->SetRenderState(state);
    EXPECT_EQ(log.Calls(),
              (Calls{GLCall("glEnable", GL_DEPTH_TEST), GLCall("glEnable", GL_CULL_FACE),
                     GLCall("glCullFace", GL_BACK), GLCall("glEnable", GL_BLEND),
                     GLCall("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(OpenGLCacheTest, ClearColorTakesTheThreeLowBytes) {
    for (uint32_t rgb : {0x345678u, 0xAB345678u}) {
        // Both colors have the same three low bytes. Setting black in between makes sure the
        // second one cannot pass merely because the first is still in effect.
        gl->SetClearColor(0);
        gl->SetClearColor(rgb);
        GLfloat color[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
        // 0x345678 splits into 0x34, 0x56 and 0x78, that is 52, 86 and 120 out of 255. The top
        // byte 0xAB is dropped and does not become alpha, which stays 1.
        EXPECT_FLOAT_EQ(color[0], 0x34 / 255.0f) << std::hex << rgb;
        EXPECT_FLOAT_EQ(color[1], 0x56 / 255.0f) << std::hex << rgb;
        EXPECT_FLOAT_EQ(color[2], 0x78 / 255.0f) << std::hex << rgb;
        EXPECT_FLOAT_EQ(color[3], 1.0f) << std::hex << rgb;
    }
    GLCallLog log;
    // The last color set was this one, so it is answered from the cache.
    gl->SetClearColor(0xAB345678u);
    EXPECT_TRUE(log.Calls().empty());
}

TEST_F(OpenGLCacheTest, ClearWithNeitherBufferStillSetsTheColorAndClears) {
    GLCallLog log;
    // With no buffer chosen the mask is 0 and glClear erases nothing, but the color is set before
    // it all the same.
    gl->Clear(false, false, 0xFF0000);
    EXPECT_EQ(log.Calls(),
              (Calls{GLCall("glClearColor", 1.0f, 0.0f, 0.0f, 1.0f), GLCall("glClear", 0u)}));
    log.Clear();
    // The color is left over from the previous clear, so only glClear is due, now with both bits.
    gl->Clear(true, true, 0xFF0000);
    EXPECT_EQ(log.Calls(), (Calls{GLCall("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)}));
}

TEST_F(OpenGLCacheTest, ClearFillsTheBoundFrameBuffer) {
    unsigned frameBuffer = NewFrameBuffer();
    gl->BindFrameBuffer(frameBuffer);
    gl->SetViewport(0, 0, 4, 4, 0.0f, 1.0f);
    gl->Clear(true, false, 0x20FF80);
    // The alpha of 0xFF comes from the clear color, where it is always 1, and not from the rgb
    // argument.
    EXPECT_EQ(ReadPixel(2, 2), (Pixel{0x20, 0xFF, 0x80, 0xFF}));
}

TEST_F(OpenGLCacheTest, SamplerBoundTwiceBindsAndPointsOnce) {
    UseSamplerProgram();
    unsigned texture = NewTexture(RGBA8, false);
    GLCallLog log;
    // Linking points the two samplers at units 0 and 1, so unit 3 is new to this one whichever it
    // got, and one glUniform1i is needed. The second request finds unit, texture and uniform all
    // in place.
    gl->BindSampler(flatSampler, texture, 3, false);
    gl->BindSampler(flatSampler, texture, 3, false);
    EXPECT_EQ(log.Calls(), (Calls{GLCall("glActiveTexture", GL_TEXTURE3),
                                  GLCall("glBindTexture", GL_TEXTURE_2D, texture),
                                  GLCall("glUniform1i", flatSampler, 3)}));
    EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), GLint(texture));
}

TEST_F(OpenGLCacheTest, SamplerTargetsOfOneUnitAreCachedApart) {
    UseSamplerProgram();
    unsigned flat = NewTexture(RGBA8, false), multisampled = NewTexture(RGBA16F, true);
    gl->BindSampler(flatSampler, flat, 5, false);
    GLCallLog log;
    // Unit 5 is active already, so no glActiveTexture appears. The multisample target is empty so
    // far and its sampler points elsewhere, which takes a bind and a uniform; the flat request
    // after it finds its own target untouched and makes no call.
    gl->BindSampler(multisampleSampler, multisampled, 5, true);
    gl->BindSampler(flatSampler, flat, 5, false);
    gl->BindSampler(multisampleSampler, 0, 5, true);  // texture 0 unbinds
    EXPECT_EQ(log.Calls(), (Calls{GLCall("glBindTexture", GL_TEXTURE_2D_MULTISAMPLE, multisampled),
                                  GLCall("glUniform1i", multisampleSampler, 5),
                                  GLCall("glBindTexture", GL_TEXTURE_2D_MULTISAMPLE, 0u)}));
    // Unbinding the multisampled texture must not disturb the flat one: each unit has a separate
    // binding for each target.
    EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), GLint(flat));
    EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D_MULTISAMPLE), 0);
}

TEST_F(OpenGLCacheTest, SamplerOnAUnitPastTheLastIsRefused) {
    LogCapture messages;
    GLCallLog log;
    // Units count from 0, so the count itself is the first one out of range. The refusal comes
    // before any call and is logged as an error.
    gl->BindSampler(0, 0, OpenGLStateCache::TextureUnitCount, false);
    EXPECT_TRUE(log.Calls().empty());
    EXPECT_EQ(messages.CountAt(Error), 1u);
}

TEST_F(OpenGLCacheTest, CreateTextureLeavesUnitZeroActiveWithTheTextureBound) {
    UseSamplerProgram();
    unsigned previous = NewTexture(RGBA8, false);
    // Makes unit 4 active, so that the creation below really has to switch back to unit 0.
    gl->BindSampler(flatSampler, previous, 4, false);
    unsigned texture = NewTexture(RGBA16F, false);
    EXPECT_EQ(gl->Cache().activeUnit, 0);
    EXPECT_EQ(gl->Cache().textures2D[0], int(texture));
    // The texture on unit 4 keeps its place; if creation had bound on the active unit, it would
    // have been replaced there.
    EXPECT_EQ(gl->Cache().textures2D[4], int(previous));
    EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), GLint(texture));
    GLint minFilter = 0, wrap = 0;
    // This query describes the texture bound to the active unit, so it relies on the two bindings
    // verified just above.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
}

TEST_F(OpenGLCacheTest, MultisampledTextureLeavesTheMultisampleCacheTrue) {
    UseSamplerProgram();
    unsigned bound = NewTexture(RGBA16F, true);
    // Puts a texture on the multisample target of unit 0, the very place a new one needs while its
    // storage is set up.
    gl->BindSampler(multisampleSampler, bound, 0, true);
    gl->BindSampler(flatSampler, 0, 2, false);  // another unit active
    GLCallLog log;
    unsigned texture = NewTexture(RGBA16F, true);
    EXPECT_EQ(log.CallsOf("glTexImage2DMultisample"),
              (Calls{GLCall("glTexImage2DMultisample", GL_TEXTURE_2D_MULTISAMPLE, gl->SampleCount(),
                            GL_RGBA16F, 4, 4, GL_FALSE)}));
    EXPECT_EQ(gl->Cache().activeUnit, 0);
    // The entry still names the old texture and not the new one, unlike a flat texture, which
    // stays bound after its creation.
    EXPECT_EQ(gl->Cache().texturesMultisample[0], int(bound));
    // What the cache records is what OpenGL has bound.
    EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D_MULTISAMPLE), GLint(bound));
    GLint samples = 0;
    // These binds go to OpenGL directly, behind the cache's back. The old texture is therefore
    // bound again afterwards, or the cache's entry for unit 0 would no longer be true.
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &samples);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, bound);
    EXPECT_EQ(samples, gl->SampleCount());
}

TEST_F(OpenGLCacheTest, UploadAfterResetStateMakesUnitZeroActive) {
    unsigned texture = NewTexture(RGBA8, false);
    // The creation left unit 0 active with this texture bound, and without the reset the upload
    // could skip both calls. The reset changes neither in OpenGL but marks them unknown.
    gl->ResetState();
    const uint8_t pixels[4 * 4 * 4] = {};
    GLCallLog log;
    gl->UploadTexture(texture, 4, 4, RGBA8, pixels);
    EXPECT_EQ(log.Calls().at(0), GLCall("glActiveTexture", GL_TEXTURE0));
    EXPECT_EQ(log.Calls().at(1), GLCall("glBindTexture", GL_TEXTURE_2D, texture));
    // Smaller mipmap levels are computed from the base image, so new pixels need them generated
    // again.
    EXPECT_EQ(log.Count("glGenerateMipmap"), 1u);
}

TEST_F(OpenGLCacheTest, UnknownFormatFillsNothing) {
    GLCallLog log;
    // The format is judged before OpenGL is called, so not even a filter is set for an unknown
    // one.
    gl->FillTexture(4, 4, NoTextureFormat, nullptr, true);
    EXPECT_TRUE(log.Calls().empty());
}

TEST_F(OpenGLCacheTest, DeletingObjectsUnsetsTheEntriesThatNameThem) {
    UseSamplerProgram();
    unsigned frameBuffer = NewFrameBuffer();
    unsigned texture = NewTexture(RGBA8, false), multisampled = NewTexture(RGBA16F, true);
    gl->BindFrameBuffer(frameBuffer);
    // The texture sits on units 0 and 9 at once, while only unit 9 is active in the end: its
    // deletion has to search all units and not just the active one.
    gl->BindSampler(flatSampler, texture, 0, false);
    gl->BindSampler(flatSampler, texture, 9, false);
    gl->BindSampler(multisampleSampler, multisampled, 9, true);
    // Creating a buffer also binds it, which is what fills the two buffer entries that must be
    // unset later.
    unsigned vertices = gl->CreateVertexBuffer(16), indices = gl->CreateIndexBuffer(16);

    gl->DeleteFrameBuffer(frameBuffer);
    gl->DeleteTexture(texture);
    gl->DeleteTexture(multisampled);
    gl->DeleteBuffer(vertices);
    gl->DeleteBuffer(indices);
    // TearDown deletes whatever the lists still hold, so names deleted here have to leave them.
    frameBuffers.clear();
    textures.clear();

    const OpenGLStateCache& cache = gl->Cache();
    // One framebuffer fills three entries, since a plain bind covers the read and the draw target;
    // its deletion has to unset each of them.
    EXPECT_EQ(cache.frameBuffer, -1);
    EXPECT_EQ(cache.readFrameBuffer, -1);
    EXPECT_EQ(cache.drawFrameBuffer, -1);
    EXPECT_EQ(cache.textures2D[0], -1);
    EXPECT_EQ(cache.textures2D[9], -1);
    EXPECT_EQ(cache.texturesMultisample[9], -1);
    EXPECT_EQ(cache.vertexBuffer, -1);
    EXPECT_EQ(cache.indexBuffer, -1);
    // A name OpenGL hands out again is bound for real.
    GLCallLog log;
    // OpenGL may give the new buffer the number just freed. Had the cache kept the old entry, it
    // would take the new buffer for bound and skip the call.
    unsigned reused = gl->CreateVertexBuffer(16);
    EXPECT_EQ(log.CallsOf("glBindBuffer"),
              (Calls{GLCall("glBindBuffer", GL_ARRAY_BUFFER, reused)}));
    gl->DeleteBuffer(reused);
}

TEST_F(OpenGLCacheTest, BuffersAreBoundThroughTheCache) {
    GLCallLog log;
    unsigned vertices = gl->CreateVertexBuffer(64);
    gl->BindVertexBuffer(vertices);
    void* mapped = gl->MapVertexBuffer(vertices);
    EXPECT_NE(mapped, nullptr);
    gl->UnmapVertexBuffer(vertices);
    // Creating, binding, mapping and unmapping each need the buffer bound, and the bind from its
    // creation serves all four.
    EXPECT_EQ(log.Count("glBindBuffer"), 1u);
    // A null pointer reserves the 64 bytes without filling them; the contents come later through
    // the mapping.
    EXPECT_EQ(log.CallsOf("glBufferData"),
              (Calls{GLCall("glBufferData", GL_ARRAY_BUFFER, GLsizeiptr(64),
                            static_cast<const void*>(nullptr), GL_STATIC_DRAW)}));
    EXPECT_EQ(log.CallsOf("glMapBuffer"),
              (Calls{GLCall("glMapBuffer", GL_ARRAY_BUFFER, GL_WRITE_ONLY)}));
    gl->DeleteBuffer(vertices);
}

namespace {

// Member function pointers let one test body run for vertex and index buffers alike.
struct MappedBufferKind {
    const char* name;
    unsigned (OpenGLAPI::*create)(int);
    void* (OpenGLAPI::*map)(unsigned);
    void (OpenGLAPI::*unmap)(unsigned);
};

const MappedBufferKind mappedBufferKinds[] = {
    {"Vertex", &OpenGLAPI::CreateVertexBuffer, &OpenGLAPI::MapVertexBuffer,
     &OpenGLAPI::UnmapVertexBuffer},
    {"Index", &OpenGLAPI::CreateIndexBuffer, &OpenGLAPI::MapIndexBuffer,
     &OpenGLAPI::UnmapIndexBuffer},
};

// The query names its buffer instead of a target, so looking does not change which buffer is
// bound. Starting from -1, a query that fails counts as not mapped.
bool IsMapped(unsigned buffer) {
    GLint mapped = -1;
    glGetNamedBufferParameteriv(buffer, GL_BUFFER_MAPPED, &mapped);
    return mapped == GL_TRUE;
}

}  // namespace

// Unmapping names its buffer: with another one mapped and bound since, the
// named one is the one unmapped.
TEST_F(OpenGLCacheTest, UnmapEndsTheMappingOfTheBufferItNames) {
    for (const MappedBufferKind& kind : mappedBufferKinds) {
        SCOPED_TRACE(kind.name);
        // The inner parentheses are required: a function call binds tighter than .*, while *gl is
        // evaluated before it.
        unsigned first = (*gl.*kind.create)(16), second = (*gl.*kind.create)(16);
        ASSERT_NE((*gl.*kind.map)(first), nullptr);
        // Mapping the second buffer leaves it bound. glUnmapBuffer acts on the bound buffer, so
        // unmapping the first one now works only if it is bound again before.
        ASSERT_NE((*gl.*kind.map)(second), nullptr);
        (*gl.*kind.unmap)(first);
        EXPECT_FALSE(IsMapped(first));
        EXPECT_TRUE(IsMapped(second));
        (*gl.*kind.unmap)(second);
        EXPECT_FALSE(IsMapped(second));
        gl->DeleteBuffer(first);
        gl->DeleteBuffer(second);
    }
}

TEST_F(OpenGLCacheTest, IndexedDrawBindsItsIndexBufferThroughTheCache) {
    UseDrawProgram();
    unsigned indices = gl->CreateIndexBuffer(12);
    gl->BindVertexBuffer(0);
    GLCallLog log;
    // The count is 0, so nothing is drawn; the index buffer, mode and instance count still show in
    // the logged call.
    gl->Draw(indices, 0, PrimitiveTriangles, 1);  // still bound since its creation
    gl->ResetState();
    gl->Draw(indices, 0, PrimitiveLines, 3);
    // Two draws but one bind: the first finds the buffer bound since its creation, the second
    // follows the reset that unset the entry.
    EXPECT_EQ(log.CallsOf("glBindBuffer"),
              (Calls{GLCall("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, indices)}));
    EXPECT_EQ(log.CallsOf("glDrawElementsInstanced"),
              (Calls{GLCall("glDrawElementsInstanced", GL_TRIANGLES, 0, GL_UNSIGNED_INT,
                            static_cast<const void*>(nullptr), 1),
                     GLCall("glDrawElementsInstanced", GL_LINES, 0, GL_UNSIGNED_INT,
                            static_cast<const void*>(nullptr), 3)}));
    gl->DeleteBuffer(indices);
}

TEST_F(OpenGLCacheTest, PrimitiveTypesSelectTheDrawMode) {
    // The last two rows lie one past the last type and one before the first; both fall back to
    // points, so a lookup has to check its lower bound too.
    const std::pair<PrimitiveType, GLenum> modes[] = {{PrimitiveTriangles, GL_TRIANGLES},
                                                      {PrimitiveLines, GL_LINES},
                                                      {PrimitiveLineStrip, GL_LINE_STRIP},
                                                      {PrimitiveTypeCount, GL_POINTS},
                                                      {static_cast<PrimitiveType>(-1), GL_POINTS}};
    UseDrawProgram();
    gl->BindVertexBuffer(0);
    for (const auto& [type, mode] : modes) {
        GLCallLog log;
        // Without an index buffer the draw takes the unindexed path, which the logged function
        // name confirms.
        gl->Draw(0, 0, type, 2);
        EXPECT_EQ(log.Calls(), (Calls{GLCall("glDrawArraysInstanced", mode, 0, 0, 2)})) << type;
    }
}

TEST_F(OpenGLCacheTest, UniformsOfUnknownTypesMakeNoCall) {
    // Sixteen floats, enough for a matrix; the twelve not listed are zero.
    const float values[16] = {1, 2, 3, 4};
    GLCallLog log;
    for (NodeType type : {NoNodeType, UintType, StringType, TextureType})
        gl->SetUniform(3, type, values);
    EXPECT_TRUE(log.Calls().empty());
}

// A refused input stays off: enabled without a pointer it would read whatever
// the bound vertex array object last pointed it at.
TEST_F(OpenGLCacheTest, VertexAttributeOfAnUnknownTypeIsRefusedWithoutACall) {
    LogCapture messages;
    GLCallLog log;
    // A matrix can be a uniform but not a single vertex input: one attribute pointer carries at
    // most four components, and a Mat4 has sixteen.
    gl->EnableVertexAttribute(2, Mat4Type, 0, 12);
    EXPECT_TRUE(log.Calls().empty());
    ASSERT_EQ(messages.CountAt(Error), 1u);
    EXPECT_NE(messages.At(Error)[0].find("OpenGLAPI::EnableVertexAttribute()"), std::string::npos);
    EXPECT_NE(messages.At(Error)[0].find("]: Unhandled vertex attribute type"), std::string::npos);
    // Starts at -1 so that a query left unanswered is not mistaken for "disabled".
    GLint enabled = -1;
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_FALSE);
}

TEST_F(OpenGLCacheTest, VertexAttributeComponentsFollowTheType) {
    // The attribute's pointer is read as an offset into the vertex buffer bound at that moment, so
    // a buffer has to exist and be bound; its creation does both.
    unsigned vertices = gl->CreateVertexBuffer(64);
    GLCallLog log;
    // An offset of 12 and a stride of 20 fit a vertex of three floats followed by these two: 3 * 4
    // = 12 bytes before them, 12 + 2 * 4 = 20 in all.
    gl->EnableVertexAttribute(1, Vec2Type, 12, 20);
    EXPECT_EQ(log.Calls(), (Calls{GLCall("glEnableVertexAttribArray", 1u),
                                  GLCall("glVertexAttribPointer", 1u, 2, GL_FLOAT, GL_FALSE, 20,
                                         reinterpret_cast<const void*>(12))}));
    // The enabled input is state of the bound vertex array and would outlast the buffer, so it is
    // switched off before the buffer goes.
    gl->DisableVertexAttribute(1);
    gl->DeleteBuffer(vertices);
}

TEST_F(OpenGLCacheTest, ViewportAndDepthRangeAreCachedApart) {
    GLCallLog log;
    gl->SetViewport(0, 0, 8, 8, 0.0f, 1.0f);
    gl->SetViewport(0, 0, 8, 8, 0.0f, 1.0f);
    // The rectangle is the one in effect, so this makes no call and leaves the depth range alone.
    gl->SetViewportRect(0, 0, 8, 8);
    EXPECT_EQ(log.Calls(),
              (Calls{GLCall("glViewport", 0, 0, 8, 8), GLCall("glDepthRange", 0.0, 1.0)}));
    log.Clear();
    // From here each request changes one thing: first the width, then only the near depth, then
    // only x. Each therefore yields a single call, to the function whose value changed.
    gl->SetViewport(0, 0, 4, 8, 0.0f, 1.0f);
    gl->SetViewport(0, 0, 4, 8, 0.5f, 1.0f);
    gl->SetViewportRect(1, 0, 4, 8);
    EXPECT_EQ(log.Calls(),
              (Calls{GLCall("glViewport", 0, 0, 4, 8), GLCall("glDepthRange", 0.5, 1.0),
                     GLCall("glViewport", 1, 0, 4, 8)}));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[2], 4);
    log.Clear();
    gl->ResetState();  // someone else may have changed both
    gl->SetViewport(1, 0, 4, 8, 0.5f, 1.0f);
    EXPECT_EQ(log.Count("glViewport"), 1u);
    EXPECT_EQ(log.Count("glDepthRange"), 1u);
    // Puts the full depth range back, since the context would otherwise keep the 0.5 set above.
    gl->SetViewport(0, 0, 8, 8, 0.0f, 1.0f);
}

TEST_F(OpenGLCacheTest, ProgramInUseIsCachedUntilDeletedOrReset) {
    UseDrawProgram();
    GLCallLog log;
    gl->UseProgram(drawProgram->program);
    // UseDrawProgram has this program in use already.
    EXPECT_TRUE(log.Calls().empty());
    gl->ResetState();
    gl->UseProgram(drawProgram->program);
    // The first five calls are those of ResetState itself. It does not release the program, only
    // unsets the entry, and that lets the last call through.
    EXPECT_EQ(
        log.Calls(),
        (Calls{GLCall("glDisable", GL_CULL_FACE), GLCall("glDisable", GL_BLEND),
               GLCall("glDisable", GL_DEPTH_TEST), GLCall("glClearColor", 0.0f, 0.0f, 0.0f, 1.0f),
               GLCall("glDepthMask", GL_TRUE), GLCall("glUseProgram", drawProgram->program)}));
    gl->DeleteProgram(drawProgram->program);
    // Drops the pointer so that TearDown does not delete the program again.
    drawProgram.reset();
    EXPECT_EQ(gl->Cache().program, -1);
}

TEST_F(OpenGLCacheTest, SamplersPointAtTheirUnitsRightAfterLinking) {
    // The log opens before the program is built, because the calls of interest happen during its
    // creation.
    GLCallLog log;
    UseSamplerProgram();
    // In OpenGL's order, the first sampler at unit 0, the second at unit 1.
    for (size_t unit = 0; unit < samplerProgram->samplers.size(); ++unit) {
        const int location = samplerProgram->samplers[unit].location;
        // glProgramUniform1i names its program, so the units can be set before the program is ever
        // in use.
        EXPECT_EQ(log.CallsOf("glProgramUniform1i").at(unit),
                  GLCall("glProgramUniform1i", samplerProgram->program, location, GLint(unit)));
        GLint value = -1;
        glGetUniformiv(samplerProgram->program, location, &value);
        EXPECT_EQ(value, GLint(unit));
    }
    log.Clear();
    unsigned texture = NewTexture(RGBA8, false);
    // Either sampler may come first in the driver's order, so the flat one's unit is looked up:
    // its index in the list, 0 or 1.
    const int flatUnit = samplerProgram->samplers[0].location == flatSampler ? 0 : 1;
    gl->BindSampler(flatSampler, texture, flatUnit, false);
    // The unit given at link time counts as the uniform's known value, so binding to that same
    // unit needs no upload.
    EXPECT_EQ(log.Count("glUniform1i"), 0u);
}

// Every type code: the first upload reaches OpenGL, the same bits again do not,
// another value does; a second program keeps values of its own.
TEST_F(OpenGLCacheTest, UniformValuesAlreadyInEffectAreNotUploaded) {
    const char* vertex = "#version 430 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* fragment =
        "#version 430 core\nuniform float f; uniform vec2 v2; uniform vec3 v3; uniform vec4 v4;\n"
        "uniform mat4 m;\nout vec4 color;\n"
        "void main() { color = vec4(f) + vec4(v2, v3.x, v3.y) + v4 + m[0] + vec4(v3.z); }\n";
    // Two programs from one source are likely to use the same location numbers, so values
    // remembered by location alone would get mixed up between them.
    std::unique_ptr<ShaderProgram> first = gl->CreateShaderFromSource(vertex, fragment);
    std::unique_ptr<ShaderProgram> second = gl->CreateShaderFromSource(vertex, fragment);
    ASSERT_TRUE(first && second);
    // All five uniforms feed the color, which keeps the linker from dropping one.
    ASSERT_EQ(first->uniforms.size(), 5u);
    // Sixteen floats serve every type: a float reads the first, a matrix all of them.
    float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    auto locationOfF = [](const ShaderProgram& program) {
        for (const UniformInfo& uniform : program.uniforms)
            if (uniform.name == "f") return uniform.location;
        return -1;
    };
    const int firstF = locationOfF(*first), secondF = locationOfF(*second);
    ASSERT_NE(firstF, -1);
    ASSERT_NE(secondF, -1);
    gl->UseProgram(first->program);
    GLCallLog log;
    // For each uniform the first upload logs one call and its repeat none; raising values[0] from
    // 1 to 2 logs the second call. The value then returns to 1 for the next uniform, while the
    // program keeps 2.
    for (const UniformInfo& uniform : first->uniforms) {
        log.Clear();
        gl->SetUniform(uniform.location, uniform.type, values);
        gl->SetUniform(uniform.location, uniform.type, values);
        EXPECT_EQ(log.Calls().size(), 1u) << uniform.name;
        values[0] += 1.0f;
        gl->SetUniform(uniform.location, uniform.type, values);
        EXPECT_EQ(log.Calls().size(), 2u) << uniform.name;
        values[0] -= 1.0f;
    }
    log.Clear();
    // The loop left 2 in the first program's f; the second has never had a value.
    gl->UseProgram(second->program);
    // values[0] is 1 again and goes to a program that holds no known value, so it is uploaded.
    gl->SetUniform(secondF, FloatType, values);
    gl->UseProgram(first->program);
    values[0] = 2.0f;
    // The first program still holds 2 from the loop, so nothing is sent although another program
    // was in use in between. Only the 3 that follows needs a call.
    gl->SetUniform(firstF, FloatType, values);
    values[0] = 3.0f;
    gl->SetUniform(firstF, FloatType, values);
    EXPECT_EQ(log.Calls(),
              (Calls{GLCall("glUseProgram", second->program), GLCall("glUniform1f", secondF, 1.0f),
                     GLCall("glUseProgram", first->program), GLCall("glUniform1f", firstF, 3.0f)}));
    gl->DeleteProgram(first->program);
    gl->DeleteProgram(second->program);
}

// Each vertex array object keeps its own index buffer: the cache follows it.
TEST_F(OpenGLCacheTest, IndexBufferBindingFollowsTheVertexArrayObject) {
    unsigned indices = gl->CreateIndexBuffer(16);
    // Creation also binds the new object, and it starts without an index buffer, whatever the
    // previous object had.
    unsigned first = gl->CreateVertexArray();
    GLCallLog log;
    gl->Draw(indices, 0, PrimitiveTriangles, 1);  // binds the index buffer into first
    unsigned second = gl->CreateVertexArray();
    gl->Draw(indices, 0, PrimitiveTriangles, 1);  // and into second
    gl->BindVertexArray(first);
    gl->Draw(indices, 0, PrimitiveTriangles, 1);  // first has it already
    // Three draws, two binds: one for each object. A single entry for all objects would wrongly
    // skip the second bind or add a third.
    EXPECT_EQ(log.CallsOf("glBindBuffer"),
              (Calls{GLCall("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, indices),
                     GLCall("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, indices)}));
    EXPECT_EQ(GetInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), GLint(indices));
    log.Clear();
    // Index buffers are mapped with object 0 bound, so that no mesh's object changes.
    ASSERT_NE(gl->MapIndexBuffer(indices), nullptr);
    gl->UnmapIndexBuffer(indices);
    // Binding object 0 first matters because an index buffer bind is stored in whichever object is
    // current.
    EXPECT_EQ(log.Calls().at(0), GLCall("glBindVertexArray", 0u));
    EXPECT_EQ(gl->Cache().vertexArray, 0);
    gl->DeleteVertexArray(first);
    gl->DeleteVertexArray(second);
    gl->DeleteBuffer(indices);
}

// A deleted index buffer is forgotten by every object that held it, however
// many did, also after an object moved on to another buffer: the name, handed
// out again, is bound for real in each.
TEST_F(OpenGLCacheTest, DeletedIndexBufferIsForgottenByEveryObjectThatHeldIt) {
    // One, two and three holders are tried, since a deletion that clears just one remembered
    // object would pass with a single holder.
    for (int holders = 1; holders <= 3; ++holders) {
        SCOPED_TRACE(holders);
        unsigned indices = gl->CreateIndexBuffer(16);
        unsigned other = gl->CreateIndexBuffer(16);
        std::vector<unsigned> arrays;
        for (int i = 0; i < holders; ++i) {
            arrays.push_back(gl->CreateVertexArray());
            gl->Draw(indices, 0, PrimitiveTriangles, 1);
        }
        // The last object takes the other buffer and then the first one again.
        gl->Draw(other, 0, PrimitiveTriangles, 1);
        // This object has now held the buffer, left it and taken it again; its entry must be
        // current, and deletion must still find it.
        gl->Draw(indices, 0, PrimitiveTriangles, 1);
        // With object 0 bound, none of the holders is current when the buffers go. OpenGL detaches
        // a deleted buffer only from the current object, so the cache has to clear the entries of
        // the others itself.
        gl->BindVertexArray(0);
        gl->DeleteBuffer(indices);
        gl->DeleteBuffer(other);
        // The freed number is likely to be handed out again here. An entry left from the deleted
        // buffer would then match it, and the draw would skip a bind that is needed.
        const unsigned reused = gl->CreateIndexBuffer(16);
        GLCallLog log;
        for (unsigned array : arrays) {
            gl->BindVertexArray(array);
            gl->Draw(reused, 0, PrimitiveTriangles, 1);
        }
        // One bind for each object: fewer would mean that some object kept an old entry.
        EXPECT_EQ(log.Count("glBindBuffer"), static_cast<size_t>(holders));
        gl->BindVertexArray(0);
        for (unsigned array : arrays) gl->DeleteVertexArray(array);
        gl->DeleteBuffer(reused);
    }
}

TEST_F(OpenGLCacheTest, QualitySetsAnisotropyAndClampsSamples) {
    RenderQuality quality;
    quality.anisotropy = 1;
    quality.sampleCount = 1;
    gl->SetQuality(quality);
    EXPECT_EQ(gl->SampleCount(), 1);
    GLCallLog log;
    textures.push_back(gl->CreateTexture(4, 4, RGBA8, false, true, true));
    // In OpenGL 4.5 anisotropic filtering is an extension, so the parameter is checked only where
    // the driver offers it.
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
        EXPECT_EQ(
            log.CallsOf("glTexParameterf"),
            (Calls{GLCall("glTexParameterf", GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f)}));
    }
    quality.anisotropy = 40;  // out of range: clamped
    quality.sampleCount = 8;
    gl->SetQuality(quality);
    EXPECT_EQ(gl->Anisotropy(), 16);
    // The driver's limits still apply to the eight samples asked for: limits of 4 for color and 8
    // for depth, for example, would give 4. Anisotropy is cut from 40 to 16.
    EXPECT_EQ(gl->SampleCount(), std::min(8, std::min(GetInteger(GL_MAX_COLOR_TEXTURE_SAMPLES),
                                                      GetInteger(GL_MAX_DEPTH_TEXTURE_SAMPLES))));
}
