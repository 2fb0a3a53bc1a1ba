/*
 * Builds shader source from small graphs of stubs and value nodes, then compares the generated
 * text, the uniform, sampler, input and output lists and the logged messages with exact
 * expectations. Most tests share a fixture that installs a stub library holding "uber" and keeps
 * the stubs it makes alive. They connect nodes to parameters, call ShaderBuilder::FromStub for the
 * vertex or fragment stage, and take the resulting text apart with the helpers at the top.
 * Declarations and failed builds are covered by tables of cases. The tests without the fixture
 * need a library that lacks "uber", or no graph at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "graph/ValueNode.h"
#include "shaders/PassTestSupport.h"
#include "render/GpuTexture.h"
#include "shaders/ShaderBuilder.h"
#include "shaders/StubTestHelpers.h"
#include "support/ScopedService.h"

namespace {

// Has one float and one sampler parameter because the two reach the body differently: the float
// becomes a function argument, while the sampler's name is mapped to its uniform by a #define.
const char* const TintText =
    ":name \"tint\"\n:returns vec4\n:param float amount\n:param sampler2D image\n"
    "SHADER {\n  return amount * texture(image, vec2(0.5));\n}\n";

// "type name index [node]", for comparing uniform lists in one go.
std::string Describe(const ShaderUniform& uniform) {
    // Going through GetTypeString makes the multisample and shadow flags visible as sampler2DMS or
    // sampler2DShadow. A full result reads like "float fragment_uniform_1 31 node".
    std::string text = std::string(ShaderBuilder::GetTypeString(uniform.type, uniform.multisample,
                                                                uniform.shadow)) +
                       " " + uniform.name + " " + std::to_string(uniform.index);
    // Only the presence of a node shows in the text; a test that cares which node it is has to
    // compare the pointer itself.
    return uniform.node ? text + " node" : text;
}

std::vector<std::string> Describe(const std::vector<ShaderUniform>& uniforms) {
    std::vector<std::string> out;
    for (const ShaderUniform& uniform : uniforms) out.push_back(Describe(uniform));
    return out;
}

// From the stage define up to the first empty line: inputs, outputs, uniforms, defines.
std::vector<std::string> Declarations(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    std::vector<std::string> out;
    // Starts at 1 to skip the #version line, so the stage define is the first entry of the result.
    // Stopping at the empty line keeps out the #define lines that surround the function bodies
    // further down.
    for (size_t i = 1; i < lines.size() && !lines[i].empty(); ++i) out.push_back(lines[i]);
    return out;
}

// The lines of main, without its braces.
std::vector<std::string> MainCalls(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    std::vector<std::string> out;
    bool inMain = false;
    for (const std::string& line : lines) {
        // The order of these three checks keeps both braces out: the closing one ends the loop
        // before it is stored, and the opening line sets the flag only after the store was passed
        // over. Lines keep their two-space indent, so expectations must include it. Text without a
        // main gives an empty list.
        if (line == "}" && inMain) break;
        if (inMain) out.push_back(line);
        if (line == "void main() {") inMain = true;
    }
    return out;
}

// Messages the builder itself wrote.
std::vector<LoggedMessage> BuilderMessages(const LogCapture& capture) {
    // Calling rfind with position 0 matches at the start of the function name only. Messages
    // logged by other code, such as the library, are dropped, so tests can compare the builder's
    // messages as an exact list.
    std::vector<LoggedMessage> out;
    for (const LoggedMessage& message : LoggedMessages(capture))
        if (message.function.rfind("ShaderBuilder::", 0) == 0) out.push_back(message);
    return out;
}

// Members are public because the failure table's lambdas, which are not members, call Stub on the
// fixture they are handed.
class ShaderBuilderTest : public ::testing::Test {
public:
    // A stub kept alive for the test, analysed.
    StubNode* Stub(const std::string& text) {
        // The vector may move its unique_ptrs as it grows, but the nodes stay where they are, so
        // pointers returned earlier remain valid until the fixture is destroyed.
        stubs.push_back(MakeStub(text));
        return stubs.back().get();
    }
    // Returns void because the ASSERT macros need that. A failed assertion leaves only this
    // function, so the calling test goes on with the parameter unconnected.
    static void Feed(StubNode* stub, const std::string& parameter, Node* source) {
        Slot* slot = stub->FindParameterSlot(parameter);
        ASSERT_NE(slot, nullptr) << parameter;
        ASSERT_TRUE(slot->Connect(source)) << parameter;
    }

    // Declared before stubs, so it is constructed first and destroyed last: the library service is
    // installed for as long as the stubs exist.
    StubLibraryScope library;
    std::vector<std::unique_ptr<StubNode>> stubs;
};

// Functions and uniforms are numbered separately, each from 1. "uber" has no parameters and comes
// first as _func_1; "tint" is _func_2, and its result variable takes the same number, _var_2. The
// float is passed in the call, whereas image is missing from the argument list because the #define
// around the body replaces it with fragment_uniform_2.
TEST_F(ShaderBuilderTest, WorkedExampleComesOutLineByLine) {
    StubNode* tint = Stub(TintText);
    StaticValueNode<FloatType> amount;
    StaticValueNode<TextureType> image;
    GpuTexture texture;
    image.SetValue(&texture);
    Feed(tint, "amount", &amount);
    Feed(tint, "image", &image);

    std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(tint, false);
    ASSERT_NE(source, nullptr);
    // Comparing the whole text also pins the clean-up: SHADER is undefined after each body so that
    // the next function can define it anew, and image is undefined so that its mapping does not
    // leak into later code.
    const std::vector<std::string> expected = {
        "#version 430 core",
        "#define FRAGMENT_SHADER",
        "uniform float fragment_uniform_1;",
        "uniform sampler2D fragment_uniform_2;",
        "#define image_CONNECTED",
        "",
        "#define SHADER void _func_1()",
        "SHADER {",  // body of uber
        "}",
        "#undef SHADER",
        "",
        "#define image fragment_uniform_2",
        "#define SHADER vec4 _func_2(float amount)",
        "SHADER {",  // body of tint
        "  return amount * texture(image, vec2(0.5));",
        "}",
        "#undef SHADER",
        "#undef image",
        "",
        "void main() {",
        "  _func_1();",
        "  vec4 _var_2 = _func_2(fragment_uniform_1);",
        "}",
    };
    EXPECT_EQ(Lines(source->text), expected);
    // Lines gives the same result with or without a final line feed, so the ending needs its own
    // check.
    EXPECT_EQ(source->text.back(), '\n');

    // Textures are kept in samplers and everything else in uniforms, yet both draw on one counter:
    // the float has number 1 and the sampler number 2.
    ASSERT_EQ(source->uniforms.size(), 1u);
    EXPECT_EQ(source->uniforms[0].node, &amount);
    EXPECT_EQ(Describe(source->uniforms),
              (std::vector<std::string>{"float fragment_uniform_1 31 node"}));
    ASSERT_EQ(source->samplers.size(), 1u);
    EXPECT_EQ(source->samplers[0].node, &image);
    EXPECT_EQ(Describe(source->samplers),
              (std::vector<std::string>{"sampler2D fragment_uniform_2 31 node"}));
    EXPECT_TRUE(source->inputs.empty());
    EXPECT_TRUE(source->outputs.empty());
}

TEST_F(ShaderBuilderTest, LogsWhichStubItBuilds) {
    // The capture must exist before the build, since the message is logged while FromStub runs.
    LogCapture capture;
    ShaderBuilder::FromStub(Stub(TintText), true);
    EXPECT_EQ(BuilderMessages(capture),
              (std::vector<LoggedMessage>{
                  {Info, "ShaderBuilder::ShaderBuilder", "Building shader source for 'tint'..."}}));
}

// One graph of one or two stubs with the declaration block expected from it.
struct DeclarationCase {
    // Also serves as the generated test's name, so it must be unique and use only characters that
    // GoogleTest accepts there.
    const char* name;
    const char* stub;
    const char* feeder;  // a stub connected to the parameter "feed" of the first, or null
    // Passed on to FromStub; it decides the stage define and whether uniform names start with
    // vertex_ or fragment_.
    bool vertex;
    // Exact lines in order, beginning with the stage define, as Declarations returns them.
    std::vector<std::string> declarations;
};

class ShaderBuilderDeclarations : public ShaderBuilderTest,
                                  public ::testing::WithParamInterface<DeclarationCase> {};

TEST_P(ShaderBuilderDeclarations, DeclareWhatTheStubsUse) {
    const DeclarationCase& c = GetParam();
    StubNode* stub = Stub(c.stub);
    // A case with a feeder must name the receiving parameter "feed", otherwise Feed fails its
    // assertion.
    if (c.feeder) Feed(stub, "feed", Stub(c.feeder));
    std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(stub, c.vertex);
    ASSERT_NE(source, nullptr);
    // Streams the whole generated text on a mismatch, since the extracted lines alone seldom show
    // where a declaration went.
    EXPECT_EQ(Declarations(source->text), c.declarations) << source->text;
}

// Inputs sort by character code, so "Beta" precedes "alpha" and "alpha" precedes "alphabet".
// Feeders are collected before the stub they feed, which is why vec2 uv from "f" wins over vec4 uv
// from "m". Outputs keep their declared order, and only the exact names GBufferTargetA to
// GBufferTargetD get locations 0 to 3; E and the lower-case spelling get none. Plain uniforms come
// before samplers, with globals ahead of node uniforms in both groups. A parameter fed by a stub
// uses up no uniform number, so "other" gets number 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShaderBuilderDeclarations,
    ::testing::Values(
        DeclarationCase{"InputsSortedByName",
                        ":name \"m\"\n:input vec3 zeta\n:input vec2 alpha\n:input float Beta\n"
                        ":input vec4 alphabet\nSHADER {\n}\n",
                        nullptr,
                        true,
                        {"#define VERTEX_SHADER", "in float Beta;", "in vec2 alpha;",
                         "in vec4 alphabet;", "in vec3 zeta;"}},
        DeclarationCase{"InputDeclaredTwiceKeepsTheFirst",
                        ":name \"m\"\n:param vec4 feed\n:input vec4 uv\nSHADER {\n}\n",
                        ":name \"f\"\n:returns vec4\n:input vec2 uv\nSHADER {\n}\n",
                        false,
                        {"#define FRAGMENT_SHADER", "in vec2 uv;"}},
        DeclarationCase{
            "GBufferOutputsGetTheirLocation",
            ":name \"m\"\n:output vec4 GBufferTargetC\n:output vec4 GBufferTargetE\n"
            ":output vec4 gbufferTargetA\n:output vec4 GBufferTargetA\n"
            ":output vec2 GBufferTargetD\n:output vec4 GBufferTargetB\nSHADER {\n}\n",
            nullptr,
            false,
            {"#define FRAGMENT_SHADER", "layout (location = 2) out vec4 GBufferTargetC;",
             "out vec4 GBufferTargetE;", "out vec4 gbufferTargetA;",
             "layout (location = 0) out vec4 GBufferTargetA;",
             "layout (location = 3) out vec2 GBufferTargetD;",
             "layout (location = 1) out vec4 GBufferTargetB;"}},
        DeclarationCase{"OutputsAreNotMerged",
                        ":name \"m\"\n:param float feed\n:output vec4 color\nSHADER {\n}\n",
                        ":name \"f\"\n:returns float\n:output vec4 color\nSHADER {\n}\n",
                        false,
                        {"#define FRAGMENT_SHADER", "out vec4 color;", "out vec4 color;"}},
        DeclarationCase{
            "GlobalsBeforeNodeUniformsTexturesApart",
            ":name \"m\"\n:param float amount\n:param sampler2D image\n"
            ":global mat4 gCamera\n:global sampler2DMS gGBufferSourceA\n"
            ":global sampler2DShadow gSkylightTexture\n:global float gTime\n"
            ":global sampler2D gPPGauss\nSHADER {\n}\n",
            nullptr,
            false,
            {"#define FRAGMENT_SHADER", "uniform mat4 gCamera;", "uniform float gTime;",
             "uniform float fragment_uniform_1;", "uniform sampler2DMS gGBufferSourceA;",
             "uniform sampler2DShadow gSkylightTexture;", "uniform sampler2D gPPGauss;",
             "uniform sampler2D fragment_uniform_2;"}},
        DeclarationCase{
            "GlobalOfTwoStubsIsDeclaredTwice",
            ":name \"m\"\n:param float feed\n:global float gTime\nSHADER {\n}\n",
            ":name \"f\"\n:returns float\n:global float gTime\nSHADER {\n}\n",
            false,
            {"#define FRAGMENT_SHADER", "uniform float gTime;", "uniform float gTime;"}},
        DeclarationCase{"VertexStageNamesItsUniforms",
                        ":name \"m\"\n:param float a\n:param vec3 b\n:param vec2 c\nSHADER {\n}\n",
                        nullptr,
                        true,
                        {"#define VERTEX_SHADER", "uniform float vertex_uniform_1;",
                         "uniform vec3 vertex_uniform_2;", "uniform vec2 vertex_uniform_3;"}},
        DeclarationCase{"NodeBoundTextureIsAlwaysSampler2D",
                        ":name \"m\"\n:param sampler2DMS image\n:param sampler2DShadow depth\n"
                        "SHADER {\n}\n",
                        nullptr,
                        false,
                        {"#define FRAGMENT_SHADER", "uniform sampler2D fragment_uniform_1;",
                         "uniform sampler2D fragment_uniform_2;"}},
        DeclarationCase{"StubFedParameterIsNoUniform",
                        ":name \"m\"\n:param vec4 feed\n:param vec4 other\nSHADER {\n}\n",
                        ":name \"f\"\n:returns vec4\nSHADER {\n}\n",
                        false,
                        {"#define FRAGMENT_SHADER", "uniform vec4 fragment_uniform_1;"}}),
    [](const ::testing::TestParamInfo<DeclarationCase>& info) { return info.param.name; });

// The inputs are declared b, then a, and come back sorted, matching the order of the generated in
// lines. An input has location -1, while GBufferTargetB carries the 1 that its layout qualifier
// would show.
TEST_F(ShaderBuilderTest, StageInputListFollowsTheInLines) {
    std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(
        Stub(
            ":name \"m\"\n:input vec3 b\n:input vec2 a\n:output vec4 GBufferTargetB\nSHADER {\n}\n"),
        true);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->inputs.size(), 2u);
    EXPECT_EQ(source->inputs[0].name, "a");
    EXPECT_EQ(source->inputs[0].type, Vec2Type);
    EXPECT_EQ(source->inputs[0].location, -1);
    EXPECT_EQ(source->inputs[1].name, "b");
    ASSERT_EQ(source->outputs.size(), 1u);
    EXPECT_EQ(source->outputs[0].location, 1);
    EXPECT_EQ(source->outputs[0].type, Vec4Type);
}

// Covers three states of a sampler parameter: fed by a node with a texture, fed by a node that was
// never given one, and not connected. Only the first yields a _CONNECTED define, but all three get
// a sampler uniform, numbered in parameter order.
TEST_F(ShaderBuilderTest, TextureDefineOnlyForATextureNodeHoldingATexture) {
    StubNode* stub = Stub(
        ":name \"m\"\n:param sampler2D full\n:param sampler2D empty\n"
        ":param sampler2D unset\nSHADER {\n}\n");
    GpuTexture texture;
    StaticValueNode<TextureType> full;
    full.SetValue(&texture);
    StaticValueNode<TextureType> empty;
    Feed(stub, "full", &full);
    Feed(stub, "empty", &empty);
    std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(stub, false);
    ASSERT_NE(source, nullptr);
    std::vector<std::string> declarations = Declarations(source->text);
    EXPECT_EQ(std::count(declarations.begin(), declarations.end(), "#define full_CONNECTED"), 1);
    EXPECT_EQ(source->text.find("empty_CONNECTED"), std::string::npos);
    EXPECT_EQ(source->text.find("unset_CONNECTED"), std::string::npos);
    EXPECT_EQ(source->samplers.size(), 3u);
    // Even the unconnected parameter is mapped to a uniform, the third, so a body that names it
    // still refers to a declared sampler.
    EXPECT_NE(source->text.find("#define unset fragment_uniform_3\n"), std::string::npos);
}

// Uniforms belong to the source node and not to the parameter. Both parameters find the same node,
// so fragment_uniform_1 is declared once and appears twice in the call.
TEST_F(ShaderBuilderTest, OneValueNodeFeedingTwoParametersIsOneUniformPassedTwice) {
    StubNode* stub =
        Stub(":name \"m\"\n:returns vec3\n:param vec3 a\n:param vec3 b\nSHADER {\n}\n");
    StaticValueNode<Vec3Type> shared;
    Feed(stub, "a", &shared);
    Feed(stub, "b", &shared);
    std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(stub, false);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(Describe(source->uniforms),
              (std::vector<std::string>{"vec3 fragment_uniform_1 31 node"}));
    EXPECT_EQ(
        MainCalls(source->text),
        (std::vector<std::string>{
            "  _func_1();", "  vec3 _var_2 = _func_2(fragment_uniform_1, fragment_uniform_1);"}));
}

// A diamond: base feeds left and right, which both feed top. base must be called once, before
// either user, and its _var_2 is handed to both. Uniform numbers follow the same walk: level is 1,
// right's unconnected k is 2 and top's unconnected c is 3.
TEST_F(ShaderBuilderTest, CommonStubIsOneFunctionCalledBeforeBoth) {
    StubNode* base = Stub(":name \"base\"\n:returns vec4\n:param float level\nSHADER {\n}\n");
    StubNode* left = Stub(":name \"left\"\n:returns vec4\n:param vec4 in1\nSHADER {\n}\n");
    StubNode* right =
        Stub(":name \"right\"\n:returns float\n:param vec4 in1\n:param float k\nSHADER {\n}\n");
    StubNode* top =
        Stub(":name \"top\"\n:param vec4 a\n:param float b\n:param float c\nSHADER {\n}\n");
    StaticValueNode<FloatType> level;
    Feed(base, "level", &level);
    Feed(left, "in1", base);
    Feed(right, "in1", base);
    Feed(top, "a", left);
    Feed(top, "b", right);
    std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(top, false);
    ASSERT_NE(source, nullptr);
    // Names follow the dependency order: uber, base's uniform, base, left, right's k, right, top's c, top.
    EXPECT_EQ(
        MainCalls(source->text),
        (std::vector<std::string>{"  _func_1();", "  vec4 _var_2 = _func_2(fragment_uniform_1);",
                                  "  vec4 _var_3 = _func_3(_var_2);",
                                  "  float _var_4 = _func_4(_var_2, fragment_uniform_2);",
                                  "  _func_5(_var_3, _var_4, fragment_uniform_3);"}));
    // The first search uses the full signature. The second stops at the opening parenthesis, so it
    // would catch another definition of _func_2 whatever its parameters were.
    size_t first = source->text.find("#define SHADER vec4 _func_2(float level)\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(source->text.find("#define SHADER vec4 _func_2(", first + 1), std::string::npos);
    EXPECT_NE(source->text.find("#define SHADER void _func_5(vec4 a, float b, float c)\n"),
              std::string::npos);
}

TEST_F(ShaderBuilderTest, BuildAnalysesAStubWhoseTextChanged) {
    StubNode* stub = Stub(":name \"old\"\nSHADER { old(); }\n");
    // Evaluate is deliberately not called after this change, so the build itself has to pick up
    // the new text.
    stub->source.SetDefault(":name \"new\"\n:param float x\nSHADER { brandNew(); }\n");
    std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(stub, false);
    ASSERT_NE(source, nullptr);
    EXPECT_NE(source->text.find("SHADER { brandNew(); }\n"), std::string::npos);
    // "old" was both the stub's name and part of its body, so this one search shows that neither
    // survives.
    EXPECT_EQ(source->text.find("old"), std::string::npos);
    // The old text had no parameters, so a single uniform proves that the parameter list was
    // analysed again too.
    EXPECT_EQ(source->uniforms.size(), 1u);
}

// One stub is built for both stages in turn. If the counter carried over between builds, the
// second uniform would be called fragment_uniform_2.
TEST_F(ShaderBuilderTest, EachBuildStartsNamingAfresh) {
    StubNode* stub = Stub(":name \"m\"\n:param float a\nSHADER {\n}\n");
    std::unique_ptr<ShaderSource> vertexSource = ShaderBuilder::FromStub(stub, true);
    std::unique_ptr<ShaderSource> fragmentSource = ShaderBuilder::FromStub(stub, false);
    ASSERT_NE(vertexSource, nullptr);
    ASSERT_NE(fragmentSource, nullptr);
    EXPECT_EQ(Describe(vertexSource->uniforms),
              (std::vector<std::string>{"float vertex_uniform_1 31 node"}));
    EXPECT_EQ(Describe(fragmentSource->uniforms),
              (std::vector<std::string>{"float fragment_uniform_1 31 node"}));
}

// A graph that can't be built, with the result and messages expected from the attempt.
struct FailureCase {
    const char* name;
    // Makes the stub to build from (null for none); the fixture keeps the stubs.
    std::function<StubNode*(ShaderBuilderTest&)> make;
    // False only for the null stub. In the other cases FromStub still returns an object, and its
    // empty text is what marks the failure, so callers can't rely on the pointer alone.
    bool sourceExpected;
    std::vector<LoggedMessage> messages;  // the builder's own, in order
};

class ShaderBuilderFailures : public ShaderBuilderTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ShaderBuilderFailures, ReportAndKeepNoText) {
    const FailureCase& c = GetParam();
    // Made before the capture starts, so whatever is logged while creating and connecting the
    // stubs stays out of the comparison.
    StubNode* stub = c.make(*this);
    LogCapture capture;
    std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(stub, false);
    EXPECT_EQ(BuilderMessages(capture), c.messages);
    // Has to be an ASSERT on the exact expectation: with EXPECT, a missing source would merely
    // skip the checks below.
    ASSERT_EQ(source != nullptr, c.sourceExpected);
    if (source) {
        // Collection failed before any text was generated.
        EXPECT_EQ(source->text, "");
        // Empty lists show that nothing gathered before the failure is left in the result; in
        // Mat4Parameter a usable float precedes the parameter that fails.
        EXPECT_TRUE(source->uniforms.empty());
        EXPECT_TRUE(source->samplers.empty());
    }
}

// Contains the name of the stub being built, so the cases using it call their top stub "m".
const LoggedMessage BuildingM{Info, "ShaderBuilder::ShaderBuilder",
                              "Building shader source for 'm'..."};
// Comes last whenever collection fails, after the message that gives the cause.
const LoggedMessage CreationFailed{Error, "ShaderBuilder::ShaderBuilder",
                                   "Shader source creation failed"};
// The message names the first parameter the collection found without a source.
LoggedMessage Incomplete(const std::string& parameter, const std::string& stub) {
    // Incomplete("m", "u") gives "... parameter 'm' of stub 'u'.", which tells an upstream stub
    // from the one being built.
    return {Warning, "ShaderBuilder::CollectDependencies",
            "Incomplete shader graph. Nothing is connected to parameter '" + parameter +
                "' of stub '" + stub + "'."};
}

// The first two cases stop before the "Building" message, because a null stub or one without
// metadata has no name to report. The others get past it and fail while collecting dependencies,
// so they log the start, the cause and the closing error in that order.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShaderBuilderFailures,
    ::testing::Values(
        FailureCase{"NoStub",
                    [](ShaderBuilderTest&) -> StubNode* { return nullptr; },
                    false,
                    {{Error, "ShaderBuilder::FromStub", "stub is nullptr"}}},
        FailureCase{
            "StubWithoutMetadata",
            [](ShaderBuilderTest& test) { return test.Stub(":param float x\nSHADER {\n}\n"); },
            true,
            {{Error, "ShaderBuilder::ShaderBuilder", "stub has no metadata."}}},
        FailureCase{"Mat4Parameter",
                    [](ShaderBuilderTest& test) {
                        // An unconnected float gets a uniform of its own, so the parameter named
                        // in the warning is the mat4 and not a, which comes first.
                        return test.Stub(
                            ":name \"m\"\n:param float a\n:param mat4 m\nSHADER {\n}\n");
                    },
                    true,
                    {BuildingM, Incomplete("m", "m"), CreationFailed}},
        FailureCase{"ParameterOfWrongType",
                    [](ShaderBuilderTest& test) {
                        // An unconnected int gets no uniform either, and so counts as a parameter
                        // without a source.
                        return test.Stub(":name \"m\"\n:param int n\nSHADER {\n}\n");
                    },
                    true,
                    {BuildingM, Incomplete("n", "m"), CreationFailed}},
        FailureCase{"Mat4ParameterUpstream",
                    [](ShaderBuilderTest& test) {
                        StubNode* top = test.Stub(":name \"m\"\n:param vec4 feed\nSHADER {\n}\n");
                        // The fixture owns this stub as well, so the connection made here stays
                        // valid after the lambda returns.
                        StubNode* upstream =
                            test.Stub(":name \"u\"\n:returns vec4\n:param mat4 m\nSHADER {\n}\n");
                        top->FindParameterSlot("feed")->Connect(upstream);
                        return top;
                    },
                    true,
                    {BuildingM, Incomplete("m", "u"), CreationFailed}},
        FailureCase{"UpstreamStubWithoutMetadata",
                    [](ShaderBuilderTest& test) {
                        StubNode* top = test.Stub(":name \"m\"\n:param vec4 feed\nSHADER {\n}\n");
                        // Without a :name line the stub has no metadata. The cause is then logged
                        // by CollectStubMetadata, and no parameter is reported as unconnected.
                        StubNode* nameless = test.Stub(":returns vec4\nSHADER {\n}\n");
                        top->FindParameterSlot("feed")->Connect(nameless);
                        return top;
                    },
                    true,
                    {BuildingM,
                     {Error, "ShaderBuilder::CollectStubMetadata", "Can't build shader source."},
                     CreationFailed}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Doesn't use the fixture, whose library scope would add "uber".
TEST(ShaderBuilder, WithoutUberTheBuildCannotStart) {
    StubLibrary empty;
    // Declared after the library it points to, so it is destroyed first and the service never
    // outlives its object.
    ScopedService<StubLibrary> installed(EngineServices::stubLibrary, &empty);
    std::unique_ptr<StubNode> stub = MakeStub(":name \"m\"\nSHADER {\n}\n");
    LogCapture capture;
    std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(stub.get(), false);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->text, "");
    EXPECT_EQ(BuilderMessages(capture), (std::vector<LoggedMessage>{BuildingM, CreationFailed}));
    // Searches the whole capture because this message is not among the builder's own; the list
    // above shows only the start and the closing error.
    EXPECT_TRUE(capture.Contains("No shader stub 'uber' in the library."));
}

// Arguments for GetTypeString and the GLSL name it must return.
struct TypeStringCase {
    int32_t type;
    bool multisample;
    bool shadow;
    const char* glsl;
};

// The multisample flag is decisive: it wins over shadow when both are set and even turns a float
// into sampler2DMS. The shadow flag is tried alone only with a texture type.
TEST(ShaderBuilder, TypeStrings) {
    const TypeStringCase cases[] = {
        {FloatType, false, false, "float"},        {Vec2Type, false, false, "vec2"},
        {Vec3Type, false, false, "vec3"},          {Vec4Type, false, false, "vec4"},
        {UintType, false, false, "uint"},          {Mat4Type, false, false, "mat4"},
        {TextureType, false, false, "sampler2D"},  {VoidType, false, false, "void"},
        {TextureType, true, false, "sampler2DMS"}, {TextureType, false, true, "sampler2DShadow"},
        {TextureType, true, true, "sampler2DMS"},  {FloatType, true, false, "sampler2DMS"},
    };
    LogCapture capture;
    for (const TypeStringCase& c : cases) {
        // Names the expected string in a failure message, since the loop runs all cases in one
        // test.
        SCOPED_TRACE(c.glsl);
        EXPECT_STREQ(ShaderBuilder::GetTypeString(c.type, c.multisample, c.shadow), c.glsl);
    }
    // Checked once after the loop: none of these combinations may log anything.
    EXPECT_TRUE(capture.Messages().empty());
}

TEST(ShaderBuilder, UnknownTypeIsReportedAndNamedSo) {
    // The casts give the list one element type, which the range loop needs to deduce it from these
    // values together with -1.
    for (int32_t type : {int32_t(StringType), int32_t(StubType), int32_t(AnyType), int32_t(-1)}) {
        // Created anew for each type, so that the list below holds only the message for the
        // current one.
        LogCapture capture;
        EXPECT_STREQ(ShaderBuilder::GetTypeString(type), "UNKNOWN_TYPE");
        // Uses the unfiltered messages, so the error must be the only thing logged. For -1 the
        // text ends in "Unhandled type: -1".
        EXPECT_EQ(LoggedMessages(capture),
                  (std::vector<LoggedMessage>{{Error, "ShaderBuilder::GetTypeString",
                                               "Unhandled type: " + std::to_string(type)}}));
    }
}

}  // namespace
