/*
 * Builds passes from small stub texts on the real driver and checks the pixels they draw, the GL
 * calls they make and the messages they log. A draw takes one route: Evaluate generates both stage
 * sources and gets a program for them, Apply uploads values and sets modes, the quad is drawn and
 * a pixel read back. An edit of a stub's text discards the sources and forces a rebuild, while a
 * change of a connected value only reaches the next Apply. The call and message logs count from
 * where they are created, so their place in a test decides what is counted. Rebuilds happen inside
 * Evaluate, except where the last program is kept: there the build queue must be updated before
 * the pass switches.
 */
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "graph/NodeClass.h"
#include "graph/ValueNode.h"
#include "shaders/PassDrawing.h"
#include "shaders/PassTestSupport.h"
#include "render/EngineServices.h"
#include "render/OpenGLAPI.h"
#include "render/ProgramCache.h"
#include "render/TextureFormat.h"
#include "shaders/PassBuildQueue.h"
#include "shaders/StubTestHelpers.h"
#include "support/GLCallLog.h"

namespace {

// Passes the position on untransformed, so a quad from -1 to 1 covers the whole viewport without a
// matrix.
const char* const PositionVertex =
    ":name \"position\"\n:input vec3 aPosition\nSHADER {\n  gl_Position = vec4(aPosition, 1.0);\n}\n";
// With nothing connected to its parameter this yields transparent black, which leaves the cleared
// window black.
const char* const ColorFragment =
    ":name \"color\"\n:param vec4 color\n:output vec4 fragColor\nSHADER {\n  fragColor = color;\n}\n";

const Vec4 Red(1, 0, 0, 1);
const Vec4 Green(0, 1, 0, 1);

// A node that draws from a pass, as a material does, and records what reaches it.
class PassWatcher : public Node {
public:
    // Listens to the pass through a slot of its own, so it stands where a real dependent would.
    explicit PassWatcher(Pass* pass)
        : Node(MaterialType), passSlot(this, InternSlotName("Pass"), false, true, true) {
        // Connecting may itself deliver messages; clearing afterwards leaves the record empty, so
        // tests count just what their own changes cause.
        passSlot.Connect(pass);
        codes.clear();
    }
    // Records the code and does nothing else: the base class handler is not called.
    void HandleMessage(const Message& message) override { codes.push_back(message.code); }

    std::vector<int32_t> codes;  // before the slot: its construction already delivers
    TypedSlot<PassType, Pass> passSlot;
};

// Compares alpha as well as colour; the default tolerance of one step per channel allows for
// rounding of float colours to bytes.
bool Near(const Pixel& a, const Pixel& b, int tolerance = 1) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

// The window is cleared to black before every draw.
const Pixel Black{0, 0, 0, 255};

// Owns the stubs and passes a test makes. Members are destroyed in reverse order of declaration,
// so the passes go before the stubs, the value node and the library they are connected to.
class PassTest : public GLServicesTest {
protected:
    void SetUp() override {
        GLServicesTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be
        // checked here before services are used.
        if (HasFatalFailure()) return;
        // Created here and not as a plain member, because the quad takes its mesh from the
        // resource manager, which must be running first.
        quad = std::make_unique<QuadMesh>();
    }

    // The fixture keeps ownership. The returned pointer stays valid as more stubs are added, since
    // the vector moves the owning pointers and not the stubs.
    StubNode* Stub(const std::string& text) {
        stubs.push_back(MakeStub(text));
        return stubs.back().get();
    }

    // A pass over two new stubs that draws every face.
    Pass& MakePass(const std::string& vertexText, const std::string& fragmentText) {
        // Held by pointer so that references returned earlier survive the vector growing, as tests
        // with two passes need.
        passes.push_back(std::make_unique<Pass>());
        Pass& pass = *passes.back();
        pass.vertexShader.Connect(Stub(vertexText));
        pass.fragmentShader.Connect(Stub(fragmentText));
        // 0.5 lies in the middle third of the face mode slot's range, which selects CullNone, so
        // the winding of the quad does not matter.
        pass.faceMode.SetDefault(0.5f);
        return pass;
    }

    // A pass that draws colorNode's value over the window.
    Pass& MakeColorPass() {
        Pass& pass = MakePass(PositionVertex, ColorFragment);
        // All colour passes of a test share this one node, so calling the helper again would set
        // it back to red for the earlier pass too.
        colorNode.SetValue(Red);
        EXPECT_TRUE(pass.fragmentShader.Get()->FindParameterSlot("color")->Connect(&colorNode));
        return pass;
    }

    // Evaluates the pass as part of drawing, so a pending rebuild happens inside this call. The
    // centre pixel stands for the whole window because the quad covers it.
    Pixel Draw(Pass& pass) {
        DrawToWindow(pass, globals, quad->mesh);
        return WindowCentre();
    }

    StubLibraryScope library;
    StaticValueNode<Vec4Type> colorNode;
    std::vector<std::unique_ptr<StubNode>> stubs;
    std::vector<std::unique_ptr<Pass>> passes;
    std::unique_ptr<QuadMesh> quad;
    GlobalUniforms globals;
};

TEST_F(PassTest, CreatedByClassNameWithItsSlots) {
    std::unique_ptr<Node> node(NodeClassRegistry::Instance().Find("Pass")->Create());
    auto* pass = dynamic_cast<Pass*>(node.get());
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->type, PassType);
    // The uber shader slot is in the listed slots but not among the inputs, and a lookup by its
    // name finds nothing.
    EXPECT_EQ(pass->inputs, (std::vector<Slot*>{&pass->fragmentShader, &pass->vertexShader,
                                                &pass->faceMode, &pass->blending}));
    EXPECT_EQ(pass->listed,
              (std::vector<Slot*>{&pass->fragmentShader, &pass->vertexShader, &pass->uberShader,
                                  &pass->faceMode, &pass->blending}));
    for (const char* name : {"Fragment shader", "Vertex shader", "Face mode", "Blending"})
        EXPECT_NE(pass->FindNamedSlot(InternSlotName(name)), nullptr) << name;
    EXPECT_EQ(pass->FindNamedSlot(InternSlotName("Uber Shader")), nullptr);
    // The slot is filled from the stub library at creation; no test connects it by hand.
    EXPECT_EQ(pass->uberShader.Get(), library.Get("uber"));
    EXPECT_TRUE(pass->renderState.depthTest);
    // These are the modes that slot values up to about a third select.
    EXPECT_EQ(pass->renderState.faceMode, CullFront);
    EXPECT_EQ(pass->renderState.blendMode, BlendAlpha);
    EXPECT_FALSE(pass->HasProgram());
    EXPECT_EQ(pass->program, 0u);
    EXPECT_EQ(pass->faceMode.maximum, 1.0f);
    EXPECT_EQ(pass->blending.minimum, 0.0f);
}

TEST_F(PassTest, BuildsLinksAndDraws) {
    Pass& pass = MakeColorPass();
    LogCapture capture;
    EXPECT_EQ(Draw(pass), (Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(pass.HasProgram());
    // The quad also carries texture coordinates, but the attribute list follows what the vertex
    // stub declares, which is the position alone.
    ASSERT_EQ(pass.attributes.size(), 1u);
    EXPECT_EQ(pass.attributes[0].name, "aPosition");
    EXPECT_EQ(pass.attributes[0].attribute, 0);
    ASSERT_EQ(pass.uniformBindings.size(), 1u);
    EXPECT_EQ(pass.uniformBindings[0].node, &colorNode);
    // This index marks a uniform whose value is read from a node; uniforms fed from the globals
    // record carry an index such as GlobalTime and a null node instead.
    EXPECT_EQ(pass.uniformBindings[0].index, NodeBoundUniformIndex);
    EXPECT_EQ(pass.uniformBindings[0].type, Vec4Type);
    std::vector<LoggedMessage> passMessages;
    for (const LoggedMessage& message : LoggedMessages(capture))
        if (message.function == "Pass::Operate") passMessages.push_back(message);
    EXPECT_EQ(passMessages,
              (std::vector<LoggedMessage>{{Info, "Pass::Operate", "Building render pipeline..."},
                                          {Info, "Pass::Operate", "Building shader program..."}}));
}

TEST_F(PassTest, ValueChangeReachesTheNextApplyWithoutRelinking) {
    Pass& pass = MakeColorPass();
    ASSERT_EQ(Draw(pass), (Pixel{255, 0, 0, 255}));
    const unsigned program = pass.program;

    // Created after the first draw, so the link and shader creation of the initial build are not
    // counted.
    GLCallLog log;
    colorNode.SetValue(Green);
    // A value change leaves the pass operated and its sources in place; that is what lets the next
    // Evaluate skip the build.
    EXPECT_TRUE(pass.operated);
    EXPECT_NE(pass.fragmentSource, nullptr);
    EXPECT_EQ(Draw(pass), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pass.program, program);
    EXPECT_EQ(log.Count("glLinkProgram"), 0u);
    EXPECT_EQ(log.Count("glCreateShader"), 0u);
}

TEST_F(PassTest, PassListensToItsValueNodesThroughHiddenSlots) {
    Pass& pass = MakeColorPass();
    pass.Evaluate();
    // Counts the slots through which the pass itself depends on a node. The stub's own parameter
    // slot is a dependent of the node too, but it has another owner and is left out.
    auto ownedByPass = [&pass](const Node& node) {
        return std::count_if(node.dependents.begin(), node.dependents.end(),
                             [&pass](Slot* slot) { return slot->Owner() == &pass; });
    };
    EXPECT_EQ(ownedByPass(colorNode), 1);
    // One value node is read by the shader, hence one hidden slot. It appears in neither slot
    // list, so code walking those lists will not meet it.
    ASSERT_EQ(pass.hiddenSlots.size(), 1u);
    Slot* hidden = pass.hiddenSlots[0].get();
    EXPECT_EQ(std::count(pass.inputs.begin(), pass.inputs.end(), hidden), 0);
    EXPECT_EQ(std::count(pass.listed.begin(), pass.listed.end(), hidden), 0);

    PassWatcher watcher(&pass);
    colorNode.SetValue(Green);
    // The change travels from the node through the hidden slot to the pass and on to its
    // dependents. Only its arrival is required, not how often it arrives.
    EXPECT_GE(std::count(watcher.codes.begin(), watcher.codes.end(), OutputChanged), 1);

    // A relink replaces the hidden slots rather than adding to them.
    pass.fragmentShader.Get()->source.SetDefault(std::string(ColorFragment) + "\n");
    pass.Evaluate();
    // Had the slot of the first link survived, the count would be two.
    EXPECT_EQ(ownedByPass(colorNode), 1);
}

TEST_F(PassTest, FragmentSourceEditRelinksAtTheNextEvaluation) {
    Pass& pass = MakeColorPass();
    ASSERT_EQ(Draw(pass), (Pixel{255, 0, 0, 255}));
    const unsigned oldProgram = pass.program;

    // The swizzle turns red (1, 0, 0, 1) into (0, 0, 1, 1): green, blue and red move up one place,
    // so the new program shows blue.
    pass.fragmentShader.Get()->source.SetDefault(
        ":name \"color\"\n:param vec4 color\n:output vec4 fragColor\nSHADER {\n  fragColor = color.gbra;\n}\n");
    EXPECT_FALSE(pass.operated);
    // The vertex source is dropped as well, although only the fragment stub was edited: the two
    // stages are regenerated together.
    EXPECT_EQ(pass.vertexSource, nullptr);
    EXPECT_EQ(pass.fragmentSource, nullptr);

    GLCallLog log;
    EXPECT_EQ(Draw(pass), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(log.Count("glLinkProgram"), 1u);
    // Exactly one deletion, of the old program, shows that the rebuild neither leaks it nor
    // deletes the new one.
    EXPECT_EQ(log.CallsOf("glDeleteProgram"),
              (std::vector<std::string>{GLCall("glDeleteProgram", GLuint(oldProgram))}));
}

TEST_F(PassTest, EditAnywhereInTheVertexGraphRegeneratesBothStages) {
    Pass& pass = MakePass(
        ":name \"moved\"\n:input vec3 aPosition\n:param vec3 offset\n"
        "SHADER {\n  gl_Position = vec4(aPosition + offset, 1.0);\n}\n",
        ColorFragment);
    // Returns a zero offset at first, and sits one level below the stub connected to the pass, so
    // the later edit has to travel through the graph.
    StubNode* offset = Stub(":name \"offset\"\n:returns vec3\nSHADER {\n  return vec3(0.0);\n}\n");
    ASSERT_TRUE(pass.vertexShader.Get()->FindParameterSlot("offset")->Connect(offset));
    EXPECT_EQ(Draw(pass), Black);  // the colour parameter sits on its default, transparent black
    ASSERT_TRUE(pass.HasProgram());

    offset->source.SetDefault(
        ":name \"offset\"\n:returns vec3\nSHADER {\n  return vec3(2.0, 0.0, 0.0);\n}\n");
    EXPECT_FALSE(pass.operated);
    LogCapture capture;
    GLCallLog log;
    pass.Evaluate();
    EXPECT_TRUE(pass.HasProgram());
    EXPECT_EQ(log.Count("glLinkProgram"), 1u);
    // Counts messages that begin with the given text: searching backwards from position 0 can
    // match only at the very start. Two matches mean one build for each stage.
    size_t builds = 0;
    for (const LoggedMessage& message : LoggedMessages(capture))
        builds += message.text.rfind("Building shader source for", 0) == 0;
    EXPECT_EQ(builds, 2u);
    EXPECT_NE(pass.vertexSource->text.find("vec3(2.0, 0.0, 0.0)"), std::string::npos);
}

// Passes whose generated texts are equal share one program; an edit moves the
// edited pass to a program of its own and leaves the other one's alone.
// The sharing holds whether or not a rebuild keeps the last program aside (as
// the preview does): the program left behind goes through the cache, never
// deleted under the pass still drawing with it. Kept aside, a rebuild runs
// beside the frames and the pass switches at the next frame start.
class PassSharingTest : public PassTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        PassTest::SetUp();
        // Set after the base SetUp, since the program cache belongs to the GL layer created there.
        EngineServices::openGL->Programs().SetKeepLastProgram(GetParam());
    }
    void TearDown() override {
        // Put back before the services are torn down, so the setting does not carry over into
        // other tests.
        EngineServices::openGL->Programs().SetKeepLastProgram(false);
        PassTest::TearDown();
    }
};

// Runs each sharing test twice, with the last program dropped and with it kept.
INSTANTIATE_TEST_SUITE_P(KeepingLastProgram, PassSharingTest, ::testing::Bool());

TEST_P(PassSharingTest, PassesWithEqualTextsShareAProgramUntilOneIsEdited) {
    ProgramCache& programs = EngineServices::openGL->Programs();
    Pass& first = MakePass(PositionVertex, ColorFragment);
    Pass& second = MakePass(PositionVertex, ColorFragment);
    GLCallLog log;
    first.Evaluate();
    second.Evaluate();
    ASSERT_TRUE(first.HasProgram() && second.HasProgram());
    EXPECT_EQ(first.program, second.program);
    // The second pass finds the program of the first by its equal texts: two compiles and one link
    // serve both, and the program counts two users.
    EXPECT_EQ(log.Count("glLinkProgram"), 1u);
    EXPECT_EQ(log.Count("glCompileShader"), 2u);
    EXPECT_EQ(programs.UsersOf(unsigned(first.program)), 2);
    EXPECT_EQ(second.attributes.size(), first.attributes.size());

    const unsigned shared = first.program;
    log.Clear();
    second.fragmentShader.Get()->source.SetDefault(
        ":name \"color\"\n:param vec4 color\n:output vec4 fragColor\nSHADER {\n  fragColor = color.gbra;\n}\n");
    second.Evaluate();
    // With the last program kept, Evaluate only starts the build and the switch comes here.
    // Without it, the pass has switched already and this call changes nothing the test checks.
    PassBuildQueue::Instance().Update();
    EXPECT_NE(second.program, shared);
    EXPECT_EQ(first.program, shared);
    EXPECT_EQ(programs.UsersOf(unsigned(shared)), 1);
    // The first pass still uses the shared program, so the second one leaving takes the count from
    // two to one and must not delete it.
    EXPECT_EQ(log.Count("glDeleteProgram"), 0u);

    EXPECT_TRUE(glIsProgram(unsigned(shared)));

    // Rebuilding to the same texts keeps the program without compiling again.
    log.Clear();
    first.vertexShader.Connect(Stub(PositionVertex));  // a new stub of the same text
    EXPECT_FALSE(first.operated);
    first.Evaluate();
    PassBuildQueue::Instance().Update();
    EXPECT_EQ(first.program, shared);
    // The first pass is the sole user by now. If the rebuild let go before taking the program
    // again, the count would touch zero; no deletion and a count of one show that it is balanced.
    EXPECT_EQ(programs.UsersOf(unsigned(shared)), 1);
    EXPECT_EQ(log.Count("glCompileShader"), 0u);
    EXPECT_EQ(log.Count("glDeleteProgram"), 0u);
    EXPECT_TRUE(glIsProgram(unsigned(shared)));
}

TEST_F(PassTest, UberEditRelinks) {
    Pass& pass = MakeColorPass();
    pass.Evaluate();
    ASSERT_TRUE(pass.HasProgram());
    // The edit goes through the library and not through a stub of the test, yet it must still
    // invalidate the pass.
    library.SetSource("uber", ":name \"uber\"\nSHADER {\n  // edited\n}\n");
    EXPECT_FALSE(pass.operated);
    GLCallLog log;
    pass.Evaluate();
    EXPECT_EQ(log.Count("glLinkProgram"), 1u);
    // The uber stub's body becomes part of the generated fragment text, comments included.
    EXPECT_NE(pass.fragmentSource->text.find("// edited"), std::string::npos);
}

TEST_F(PassTest, ModeSlotChangesTellDependentsWithoutRebuilding) {
    Pass& pass = MakeColorPass();
    pass.Evaluate();
    PassWatcher watcher(&pass);
    // Modes are pipeline state and not part of the shader text, so the sources survive. Dependents
    // still hear of it, once for each of the two slots.
    pass.blending.SetDefault(0.9f);
    pass.faceMode.SetDefault(0.1f);
    EXPECT_TRUE(pass.operated);
    EXPECT_NE(pass.vertexSource, nullptr);
    EXPECT_EQ(std::count(watcher.codes.begin(), watcher.codes.end(), OutputChanged), 2);
}

TEST_F(PassTest, NodeBoundValuesOfEveryFloatType) {
    Pass& pass = MakePass(PositionVertex,
                          ":name \"mix\"\n:param float a\n:param vec2 b\n:param vec3 c\n"
                          ":param vec4 d\n:output vec4 fragColor\n"
                          "SHADER {\n  fragColor = vec4(a, b.y, c.z, d.w);\n}\n");
    StubNode* stub = pass.fragmentShader.Get();
    // The casts are unchecked: each slot type has to match the type the stub text declares for
    // that parameter.
    static_cast<ValueSlot<FloatType>*>(stub->FindParameterSlot("a"))->SetDefault(0.2f);
    static_cast<ValueSlot<Vec2Type>*>(stub->FindParameterSlot("b"))->SetDefault(Vec2(0, 0.4f));
    static_cast<ValueSlot<Vec3Type>*>(stub->FindParameterSlot("c"))->SetDefault(Vec3(0, 0, 0.6f));
    static_cast<ValueSlot<Vec4Type>*>(stub->FindParameterSlot("d"))->SetDefault(Vec4(0, 0, 0, 1));
    pass.blending.SetDefault(1.0f);  // opaque, whatever the alpha
    Pixel pixel = Draw(pass);
    // Each parameter supplies its last component, so an upload of too few floats would show. The
    // expected bytes are 0.2, 0.4 and 0.6 times 255: 51, 102 and 153.
    EXPECT_TRUE(Near(pixel, Pixel{51, 102, 153, 255})) << pixel;
}

TEST_F(PassTest, GlobalsComeFromTheRecord) {
    Pass& pass = MakePass(
        ":name \"transformed\"\n:input vec3 aPosition\n:global mat4 gTransformation\n"
        "SHADER {\n  gl_Position = vec4(aPosition, 1.0) * gTransformation;\n}\n",
        ":name \"diffuse\"\n:global vec4 gDiffuseColor\n:output vec4 fragColor\n"
        "SHADER {\n  fragColor = gDiffuseColor;\n}\n");
    globals.gDiffuseColor = Vec4(0, 0, 1, 1);
    globals.gTransformation = Mat4::Identity();
    DrawToWindow(pass, globals, quad->mesh);
    // The two points lie in the left and right halves of the window; with the identity matrix the
    // quad covers both.
    EXPECT_EQ(ReadPixel(80, 90), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(ReadPixel(240, 90), (Pixel{0, 0, 255, 255}));

    // Uploaded as stored (row by row), so shaders multiply with the vector on the
    // left: a translation to the right leaves the left half empty.
    globals.gTransformation = Mat4::Translation(Vec3(1, 0, 0));
    // Clip space is two units wide, so a shift by 1 moves the quad from -1..1 to 0..2 and only the
    // right half stays covered.
    DrawToWindow(pass, globals, quad->mesh);
    EXPECT_EQ(ReadPixel(80, 90), Black);
    EXPECT_EQ(ReadPixel(240, 90), (Pixel{0, 0, 255, 255}));
}

TEST_F(PassTest, GlobalOfBothStagesGetsOneBinding) {
    Pass& pass = MakePass(
        ":name \"v\"\n:input vec3 aPosition\n:global float gTime\n"
        "SHADER {\n  gl_Position = vec4(aPosition * (1.0 + gTime), 1.0);\n}\n",
        ":name \"f\"\n:global float gTime\n:output vec4 fragColor\n"
        "SHADER {\n  fragColor = vec4(gTime, 1.0, 0.0, 1.0);\n}\n");
    // Green also shows that the time starts at 0: the red channel is empty and the position keeps
    // its scale of 1.
    EXPECT_EQ(Draw(pass), (Pixel{0, 255, 0, 255}));
    // Both stages declare the same uniform, and the linked program has a single one of that name,
    // so a second binding would only repeat the upload.
    ASSERT_EQ(pass.uniformBindings.size(), 1u);
    EXPECT_EQ(pass.uniformBindings[0].index, GlobalTime);
    EXPECT_EQ(pass.uniformBindings[0].node, nullptr);
}

// The active samplers of program in the order the driver enumerates them.
std::vector<std::pair<std::string, int>> DriverSamplers(GLuint program) {
    std::vector<std::pair<std::string, int>> samplers;
    GLint count = 0;
    // Counts just the uniforms the linker kept; a declared sampler that no code reads may be
    // missing.
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof(name), &length, &size, &type, name);
        // Covers the two sampler types used in these tests; a sampler of another type would be
        // left out and shift the order compared.
        if (type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_MULTISAMPLE)
            samplers.emplace_back(std::string(name, size_t(length)),
                                  glGetUniformLocation(program, name));
    }
    return samplers;
}

TEST_F(PassTest, SamplersGetUnitsInTheOrderTheDriverReportsThem) {
    Pass& pass =
        MakePass(PositionVertex,
                 ":name \"three\"\n:param sampler2D first\n:param sampler2D second\n"
                 ":global sampler2D gPPGauss\n:output vec4 fragColor\nSHADER {\n"
                 "  fragColor = vec4(texture(first, vec2(0.5)).r, texture(second, vec2(0.5)).g,\n"
                 "                   texture(gPPGauss, vec2(0.5)).b, 1.0);\n}\n");
    // Pixel data is blue, green, red, alpha.
    GpuResourceManager& resources = *EngineServices::gpuResources;
    // Each texture fills one channel and the shader takes one channel from each, so the result is
    // white only if all three samplers read the right texture. A mix-up leaves a channel at 0.
    GpuTexture* red = resources.CreateTextureFromData(1, 1, RGBA8, {0, 0, 255, 255});
    GpuTexture* green = resources.CreateTextureFromData(1, 1, RGBA8, {0, 255, 0, 255});
    GpuTexture* blue = resources.CreateTextureFromData(1, 1, RGBA8, {255, 0, 0, 255});
    StaticValueNode<TextureType> firstNode;
    StaticValueNode<TextureType> secondNode;
    firstNode.SetValue(red);
    secondNode.SetValue(green);
    StubNode* stub = pass.fragmentShader.Get();
    ASSERT_TRUE(stub->FindParameterSlot("first")->Connect(&firstNode));
    ASSERT_TRUE(stub->FindParameterSlot("second")->Connect(&secondNode));
    globals.gPPGauss = blue;

    pass.Evaluate();
    ASSERT_TRUE(pass.HasProgram());
    // Read only after Evaluate, because the order is known only from the linked program.
    std::vector<std::pair<std::string, int>> driverOrder = DriverSamplers(GLuint(pass.program));
    ASSERT_EQ(driverOrder.size(), 3u);
    ASSERT_EQ(pass.samplerBindings.size(), 3u);
    // Units are given right after linking, so drawing sets none.
    for (size_t unit = 0; unit < driverOrder.size(); ++unit) {
        EXPECT_EQ(pass.samplerBindings[unit].location, driverOrder[unit].second);
        // Starts at a value no unit can have, so a query that writes nothing cannot pass for unit
        // 0.
        GLint value = -1;
        glGetUniformiv(GLuint(pass.program), driverOrder[unit].second, &value);
        EXPECT_EQ(value, GLint(unit));
    }

    GLCallLog log;
    EXPECT_EQ(Draw(pass), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(log.Count("glUniform1i"), 0u);

    // The globals and nodes let go of the textures before these are freed, so neither is left with
    // a dangling pointer.
    globals.gPPGauss = nullptr;
    firstNode.SetValue(nullptr);
    secondNode.SetValue(nullptr);
    resources.FreeTexture(red);
    resources.FreeTexture(green);
    resources.FreeTexture(blue);
}

TEST_F(PassTest, MissingTexturesBindNameZeroAndMultisampleGlobalsTheirTarget) {
    Pass& pass = MakePass(
        PositionVertex,
        ":name \"two\"\n:param sampler2D image\n:global sampler2DMS gGBufferSourceA\n"
        ":output vec4 fragColor\nSHADER {\n"
        "  fragColor = texture(image, vec2(0.5)) + texelFetch(gGBufferSourceA, ivec2(0), 0);\n}\n");
    GpuTexture* multisampled =
        EngineServices::gpuResources->CreateTexture(4, 4, RGBA16F, {}, true, false);
    globals.gGBufferSourceA = multisampled;
    pass.Evaluate();
    ASSERT_TRUE(pass.HasProgram());
    ASSERT_EQ(pass.samplerBindings.size(), 2u);

    GLCallLog log;
    DrawToWindow(pass, globals, quad->mesh);
    std::vector<std::string> binds = log.CallsOf("glBindTexture");
    // Nothing is connected to the image parameter. Its unit is still bound, to name 0, so it
    // cannot go on showing a texture left there by an earlier draw.
    EXPECT_EQ(std::count(binds.begin(), binds.end(), GLCall("glBindTexture", GL_TEXTURE_2D, 0u)),
              1);
    // The target has to follow the sampler type: a multisampled texture bound as a plain 2D one is
    // a GL error.
    EXPECT_EQ(std::count(binds.begin(), binds.end(),
                         GLCall("glBindTexture", GL_TEXTURE_2D_MULTISAMPLE, multisampled->texture)),
              1);

    globals.gGBufferSourceA = nullptr;
    EngineServices::gpuResources->FreeTexture(multisampled);
}

TEST_F(PassTest, UniformsAStubDeclaresItselfGetNoValueButSamplersAUnitOfTheirOwn) {
    Pass& pass = MakePass(PositionVertex,
                          ":name \"own\"\n:param vec4 color\n:output vec4 fragColor\n"
                          "uniform float ownScale;\nuniform sampler2D ownImage;\nSHADER {\n"
                          "  fragColor = color * ownScale + texture(ownImage, vec2(0.5));\n}\n");
    pass.Evaluate();
    ASSERT_TRUE(pass.HasProgram());
    // The stub's own float gets no binding, as no node or global stands behind it, so the pass
    // uploads nothing for it and it keeps the initial 0 that GL gives uniforms.
    ASSERT_EQ(pass.uniformBindings.size(), 1u);
    EXPECT_EQ(pass.uniformBindings[0].type, Vec4Type);
    ASSERT_EQ(pass.samplerBindings.size(), 1u);
    // The sampler does get a binding, but with a null node: it needs a unit of its own so that it
    // does not share one with another sampler.
    EXPECT_EQ(pass.samplerBindings[0].node, nullptr);
    GLint unit = -1;
    glGetUniformiv(GLuint(pass.program), pass.samplerBindings[0].location, &unit);
    EXPECT_EQ(unit, 0);  // given at linking
    GLCallLog log;
    DrawToWindow(pass, globals, quad->mesh);
    EXPECT_EQ(log.Count("glUniform1i"), 0u);
}

// One slot value with the face and blend mode it selects; both slots split their range at the same
// places.
struct SelectionCase {
    float value;
    FaceMode face;
    BlendMode blend;
};

TEST_F(PassTest, FaceAndBlendModesFollowTheSlotValues) {
    // The pairs 0.333 and 0.334, and 0.666 and 0.667, close in on the two borders between the
    // thirds; the other values check the ends and insides of the ranges.
    const SelectionCase cases[] = {
        {1.0f, CullBack, BlendNone},     {0.9f, CullBack, BlendNone},
        {0.667f, CullBack, BlendNone},   {0.666f, CullNone, BlendAdditive},
        {0.5f, CullNone, BlendAdditive}, {0.334f, CullNone, BlendAdditive},
        {0.333f, CullFront, BlendAlpha}, {0.2f, CullFront, BlendAlpha},
        {0.0f, CullFront, BlendAlpha},
    };
    Pass& pass = MakeColorPass();
    pass.Evaluate();
    ASSERT_TRUE(pass.HasProgram());
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SelectFaceMode(c.value), c.face);
        EXPECT_EQ(SelectBlendMode(c.value), c.blend);
        pass.faceMode.SetDefault(c.value);
        pass.blending.SetDefault(c.value);
        // No Evaluate comes between: Apply reads the slots afresh each time, so mode changes need
        // no rebuild.
        pass.Apply(globals);
        EXPECT_EQ(pass.renderState.faceMode, c.face);
        EXPECT_EQ(pass.renderState.blendMode, c.blend);
        // Checks the GL layer's record of the state too, so a mode chosen by the pass but not
        // handed on would be caught.
        EXPECT_EQ(EngineServices::openGL->Cache().faceMode, c.face);
        EXPECT_EQ(EngineServices::openGL->Cache().blendMode, c.blend);
    }
    // The depth test is the owner's: Apply only passes it on.
    pass.renderState.depthTest = false;
    pass.Apply(globals);
    // The cached value is optional, and an empty one does not equal false, so this also proves
    // that a value was set.
    EXPECT_EQ(EngineServices::openGL->Cache().depthTest, std::optional<bool>(false));
}

TEST_F(PassTest, ModeSlotsReadTheNodeTheyAreConnectedTo) {
    Pass& pass = MakeColorPass();
    pass.Evaluate();
    StaticValueNode<FloatType> mode;
    mode.SetValue(0.9f);
    ASSERT_TRUE(pass.faceMode.Connect(&mode));
    // 0.9 comes from the node and not from the slot's default. Blending is left unconnected and
    // keeps its default mode, which shows that the two slots are read separately.
    pass.Apply(globals);
    EXPECT_EQ(pass.renderState.faceMode, CullBack);
    EXPECT_EQ(pass.renderState.blendMode, BlendAlpha);
}

TEST_F(PassTest, CompileFailureLeavesNoProgram) {
    allowDriverErrors = true;  // the driver reports the compile error too
    Pass& pass = MakeColorPass();
    ASSERT_EQ(Draw(pass), (Pixel{255, 0, 0, 255}));
    const unsigned oldProgram = pass.program;

    pass.fragmentShader.Get()->source.SetDefault(
        ":name \"broken\"\n:output vec4 fragColor\nSHADER {\n  fragColor = undeclared;\n}\n");
    LogCapture capture;
    GLCallLog log;
    // The window is cleared before the pass is evaluated, and a pass without a program is not
    // drawn, so black remains. The last program is not kept here; with that setting on, the old
    // picture would stay.
    EXPECT_EQ(Draw(pass), Black);
    EXPECT_FALSE(pass.HasProgram());
    // The bindings describe the program that is gone; left in place, they would refer to its
    // locations.
    EXPECT_TRUE(pass.uniformBindings.empty());
    EXPECT_TRUE(pass.samplerBindings.empty());
    EXPECT_TRUE(pass.attributes.empty());
    // Keeping the failed source means the same broken text is not built again at each evaluation.
    EXPECT_NE(pass.fragmentSource, nullptr);  // kept until the next change
    std::vector<LoggedMessage> messages = LoggedMessages(capture);
    EXPECT_NE(
        std::find(messages.begin(), messages.end(),
                  LoggedMessage{Error, "Pass::Operate", "Missing shader compilation result."}),
        messages.end());
    // The failed new one, then the old program, let go of once the new one was tried.
    EXPECT_EQ(log.Count("glDeleteProgram"), 2u);
    // The old program comes last because it is released only after the new build has been tried.
    EXPECT_EQ(log.CallsOf("glDeleteProgram").back(), GLCall("glDeleteProgram", GLuint(oldProgram)));
}

TEST_F(PassTest, WithoutFragmentShaderNothingOperates) {
    passes.push_back(std::make_unique<Pass>());
    Pass& pass = *passes.back();
    pass.vertexShader.Connect(Stub(PositionVertex));
    LogCapture capture;
    pass.Evaluate();
    // A required input is missing, so the pass stays unready and stops before the build: no
    // program and not a single message.
    EXPECT_FALSE(pass.ready);
    EXPECT_FALSE(pass.operated);
    EXPECT_FALSE(pass.HasProgram());
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(PassTest, DestroyingAPassReleasesItsProgram) {
    // Owned by the test and not by the fixture, so that it can be destroyed in the middle of the
    // test.
    auto pass = std::make_unique<Pass>();
    pass->vertexShader.Connect(Stub(PositionVertex));
    pass->fragmentShader.Connect(Stub(ColorFragment));
    pass->Evaluate();
    ASSERT_TRUE(pass->HasProgram());
    // Copied first, since the pass cannot be asked for its program once it is destroyed.
    const GLuint program = GLuint(pass->program);
    GLCallLog log;
    pass.reset();
    EXPECT_EQ(log.CallsOf("glDeleteProgram"),
              (std::vector<std::string>{GLCall("glDeleteProgram", program)}));
}

TEST_F(PassTest, DestroyedValueNodeIsNoLongerRead) {
    Pass& pass = MakePass(PositionVertex, ColorFragment);
    // A node of its own and not the fixture's, so that it can be destroyed while the pass still
    // has a binding to it.
    auto node = std::make_unique<StaticValueNode<Vec4Type>>();
    node->SetValue(Red);
    ASSERT_TRUE(pass.fragmentShader.Get()->FindParameterSlot("color")->Connect(node.get()));
    pass.Evaluate();
    ASSERT_TRUE(pass.HasProgram());
    node.reset();
    // Applying before the next evaluation reads nothing of the destroyed node.
    GLCallLog log;
    pass.Apply(globals);
    // The colour is the one vec4 uniform of this program, so no such upload at all means its
    // binding was skipped.
    EXPECT_EQ(log.Count("glUniform4fv"), 0u);
}

}  // namespace
