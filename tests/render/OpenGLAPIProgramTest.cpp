// Program compilation, linking and introspection against the real driver.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "graph/NodeType.h"
#include "render/OpenGLAPI.h"
#include "render/VertexAttribute.h"
#include "support/GLCallLog.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"

namespace {

const char* const passThroughVertex =
    "#version 430 core\n"
    "in vec3 aPosition;\n"
    "void main() { gl_Position = vec4(aPosition, 1.0); }\n";

const char* const whiteFragment =
    "#version 430 core\n"
    "out vec4 color;\n"
    "void main() { color = vec4(1.0); }\n";

// Every kind of uniform, sampler and vertex input the layer sorts.
const char* const richVertex =
    "#version 430 core\n"
    "in vec3 aPosition;\n"
    "in vec2 aTexCoord;\n"
    "in vec3 aNormal;\n"
    "in vec4 aTangent;\n"
    "in vec3 aColor;\n"
    "uniform mat4 gTransformation;\n"
    "uniform vec2 offset2;\n"
    "out vec4 varying4;\n"
    "void main() {\n"
    "  varying4 = vec4(aNormal + aColor, aTexCoord.x) + aTangent + float(gl_VertexID);\n"
    "  gl_Position = gTransformation * vec4(aPosition + vec3(offset2, 0.0), 1.0);\n"
    "}\n";

const char* const richFragment =
    "#version 430 core\n"
    "in vec4 varying4;\n"
    "uniform float scale;\n"
    "uniform vec3 tint3;\n"
    "uniform vec4 tint4;\n"
    "uniform int count;\n"
    "uniform sampler2D image;\n"
    "uniform sampler2DMS gBuffer;\n"
    "uniform sampler2DShadow shadow;\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  color = varying4 * scale + vec4(tint3, 1.0) + tint4 * float(count)\n"
    "        + texture(image, vec2(0.5)) + texelFetch(gBuffer, ivec2(0), 0)\n"
    "        + texture(shadow, vec3(0.5));\n"
    "}\n";

class ProgramTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        gl = std::make_unique<OpenGLAPI>();
    }

    // The messages of the compilation only, not the layer's construction.
    std::unique_ptr<ShaderProgram> Build(const char* vertex, const char* fragment) {
        log.Clear();
        return gl->CreateShaderFromSource(vertex, fragment);
    }

    std::unique_ptr<OpenGLAPI> gl;
    LogCapture log;
};

}  // namespace

TEST_F(ProgramTest, ListsUniformsByTypeCode) {
    auto program = Build(richVertex, richFragment);
    ASSERT_TRUE(program);
    std::map<std::string, int> types;
    for (const UniformInfo& uniform : program->uniforms) {
        types[uniform.name] = uniform.type;
        EXPECT_EQ(uniform.location, glGetUniformLocation(program->program, uniform.name.c_str()));
    }
    EXPECT_EQ(types, (std::map<std::string, int>{{"gTransformation", Mat4Type},
                                                 {"offset2", Vec2Type},
                                                 {"scale", FloatType},
                                                 {"tint3", Vec3Type},
                                                 {"tint4", Vec4Type},
                                                 {"count", -1}}));
    gl->DeleteProgram(program->program);
}

TEST_F(ProgramTest, ListsSamplersOfTheThreeKinds) {
    auto program = Build(richVertex, richFragment);
    ASSERT_TRUE(program);
    std::vector<std::string> names;
    for (const SamplerInfo& sampler : program->samplers) {
        names.push_back(sampler.name);
        EXPECT_GE(sampler.location, 0) << sampler.name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"gBuffer", "image", "shadow"}));
    gl->DeleteProgram(program->program);
}

TEST_F(ProgramTest, KeepsOpenGLsEnumerationOrder) {
    auto program = Build(richVertex, richFragment);
    ASSERT_TRUE(program);
    std::vector<std::string> expectedUniforms, expectedSamplers;
    GLint count = 0;
    glGetProgramiv(program->program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint index = 0; index < count; ++index) {
        char name[64];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program->program, index, sizeof(name), nullptr, &size, &type, name);
        bool sampler = type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_MULTISAMPLE ||
                       type == GL_SAMPLER_2D_SHADOW;
        (sampler ? expectedSamplers : expectedUniforms).push_back(name);
    }
    std::vector<std::string> uniforms, samplers;
    for (const UniformInfo& uniform : program->uniforms) uniforms.push_back(uniform.name);
    for (const SamplerInfo& sampler : program->samplers) samplers.push_back(sampler.name);
    EXPECT_EQ(uniforms, expectedUniforms);
    EXPECT_EQ(samplers, expectedSamplers);
    gl->DeleteProgram(program->program);
}

TEST_F(ProgramTest, RecognisesVertexInputsByNameAndSkipsBuiltIns) {
    auto program = Build(richVertex, richFragment);
    ASSERT_TRUE(program);
    std::map<std::string, std::pair<int, int>> inputs;  // name: type, attribute
    for (const AttributeInfo& input : program->attributes) {
        inputs[input.name] = {input.type, input.attribute};
        EXPECT_EQ(input.location, glGetAttribLocation(program->program, input.name.c_str()));
    }
    EXPECT_EQ(inputs, (std::map<std::string, std::pair<int, int>>{
                          {"aPosition", {Vec3Type, AttributePosition}},
                          {"aTexCoord", {Vec2Type, AttributeTexCoord}},
                          {"aNormal", {Vec3Type, AttributeNormal}},
                          {"aTangent", {Vec4Type, AttributeTangent}},
                          {"aColor", {Vec3Type, NoVertexAttribute}}}));
    // The unknown input is reported, and the program is returned all the same.
    ASSERT_EQ(log.CountAt(Error), 1u);
    const std::string message = log.At(Error)[0];
    EXPECT_EQ(message.rfind("[OpenGLAPI::CreateShaderFromSource():", 0), 0u) << message;
    const std::string ending = "]: Unrecognized vertex attribute name: aColor";
    EXPECT_EQ(message.substr(message.size() - ending.size()), ending);
    gl->DeleteProgram(program->program);
}

TEST_F(ProgramTest, UniformOfAnUnlistedTypeIsNeverUploaded) {
    auto program = Build(richVertex, richFragment);
    ASSERT_TRUE(program);
    gl->UseProgram(program->program);
    GLCallLog calls;
    for (const UniformInfo& uniform : program->uniforms) {
        const int value[16] = {7};
        if (uniform.name == "count") gl->SetUniform(uniform.location, uniform.type, value);
    }
    EXPECT_TRUE(calls.Calls().empty());
    gl->DeleteProgram(program->program);
}

TEST_F(ProgramTest, UploadedUniformsReadBackAsStored) {
    auto program = Build(richVertex, richFragment);
    ASSERT_TRUE(program);
    gl->UseProgram(program->program);
    float matrix[16];
    for (int i = 0; i < 16; ++i) matrix[i] = float(i);
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const float scale = 3.5f;
    for (const UniformInfo& uniform : program->uniforms) {
        if (uniform.type == Mat4Type) gl->SetUniform(uniform.location, uniform.type, matrix);
        if (uniform.type == Vec4Type) gl->SetUniform(uniform.location, uniform.type, tint);
        if (uniform.type == FloatType) gl->SetUniform(uniform.location, uniform.type, &scale);
    }
    float read[16] = {};
    glGetUniformfv(program->program, glGetUniformLocation(program->program, "gTransformation"),
                   read);
    // No transposition: OpenGL holds the 16 floats in the order they are stored.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(read[i], matrix[i]) << i;
    glGetUniformfv(program->program, glGetUniformLocation(program->program, "tint4"), read);
    EXPECT_EQ(Vec4(read[0], read[1], read[2], read[3]), Vec4(0.25f, 0.5f, 0.75f, 1.0f));
    glGetUniformfv(program->program, glGetUniformLocation(program->program, "scale"), read);
    EXPECT_EQ(read[0], 3.5f);
    gl->DeleteProgram(program->program);
}

TEST_F(ProgramTest, CleanProgramLogsNothing) {
    auto program = Build(passThroughVertex, whiteFragment);
    ASSERT_TRUE(program);
    EXPECT_NE(program->program, 0u);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_TRUE(program->uniforms.empty());
    EXPECT_TRUE(program->samplers.empty());
    ASSERT_EQ(program->attributes.size(), 1u);
    EXPECT_EQ(program->attributes[0].attribute, AttributePosition);
    gl->DeleteProgram(program->program);
}

TEST_F(ProgramTest, VertexFailureLogsSourceAndDriverLogAndSkipsTheFragmentStage) {
    allowDriverErrors = true;  // the driver reports the compile error too
    const char* broken = "#version 430 core\nvoid main() { gl_Position = undefinedThing; }\n";
    GLCallLog calls;
    auto program = Build(broken, whiteFragment);
    EXPECT_FALSE(program);
    EXPECT_EQ(calls.Count("glCreateShader"), 1u);
    EXPECT_EQ(calls.Count("glDeleteShader"), 1u);
    EXPECT_EQ(calls.Count("glDeleteProgram"), 1u);
    ASSERT_EQ(log.Messages().size(), 3u);
    EXPECT_EQ(log.Messages()[0].level, Info);
    EXPECT_NE(log.Messages()[0].text.find("CompileAndAttachShader():"), std::string::npos);
    EXPECT_NE(log.Messages()[0].text.find("]: \n" + std::string(broken)), std::string::npos);
    EXPECT_EQ(log.Messages()[1].level, Error);
    EXPECT_NE(log.Messages()[1].text.find("undefinedThing"), std::string::npos);
    EXPECT_EQ(log.Messages()[2].level, Warning);
    EXPECT_NE(log.Messages()[2].text.find("OpenGLAPI::CreateShaderFromSource():"),
              std::string::npos);
    EXPECT_NE(log.Messages()[2].text.find("]: Vertex shader compilation failed."),
              std::string::npos);
}

TEST_F(ProgramTest, FragmentFailureDeletesTheProgram) {
    allowDriverErrors = true;
    const char* broken = "#version 430 core\nout vec4 color;\nvoid main() { color = 1.0 + ; }\n";
    GLCallLog calls;
    auto program = Build(passThroughVertex, broken);
    EXPECT_FALSE(program);
    EXPECT_EQ(calls.Count("glCreateShader"), 2u);
    EXPECT_EQ(calls.Count("glAttachShader"), 1u);
    EXPECT_EQ(calls.Count("glDeleteProgram"), 1u);
    EXPECT_EQ(calls.Count("glLinkProgram"), 0u);
    ASSERT_EQ(log.CountAt(Warning), 1u);
    EXPECT_NE(log.At(Warning)[0].find("]: Fragment shader compilation failed."), std::string::npos);
    EXPECT_EQ(log.CountAt(Error), 1u);
    EXPECT_TRUE(log.Contains(broken));
}

TEST_F(ProgramTest, LinkFailureLogsTheLinkLog) {
    // Both stages compile; the vertex stage has no main, so linking fails.
    const char* noMain =
        "#version 430 core\nin vec3 aPosition;\nvec4 helper() { return vec4(1.0); }\n";
    GLCallLog calls;
    auto program = Build(noMain, whiteFragment);
    EXPECT_FALSE(program);
    EXPECT_EQ(calls.Count("glLinkProgram"), 1u);
    EXPECT_EQ(calls.Count("glDeleteProgram"), 1u);
    ASSERT_EQ(log.CountAt(Error), 1u);
    EXPECT_NE(log.At(Error)[0].find("OpenGLAPI::CreateShaderFromSource():"), std::string::npos);
    EXPECT_NE(log.At(Error)[0].find("]: Can't link shader: "), std::string::npos);
    EXPECT_GT(log.At(Error)[0].size(), log.At(Error)[0].find("Can't link shader: ") + 19);
}

// A caller that reports failures itself gets the driver's log and the step
// that failed; the layer then logs only the stage's failure message.
TEST_F(ProgramTest, HandsTheDriversLogBackWhenAsked) {
    allowDriverErrors = true;
    struct FailureCase {
        const char* vertex;
        const char* fragment;
        ShaderProgramFailure::Step step;
        const char* inLog;
        size_t warnings;
    };
    const FailureCase cases[] = {
        {"#version 430 core\nvoid main() { gl_Position = undefinedThing; }\n", whiteFragment,
         ShaderProgramFailure::VertexStage, "undefinedThing", 1},
        {passThroughVertex, "#version 430 core\nout vec4 color;\nvoid main() { color = 1.0 + ; }\n",
         ShaderProgramFailure::FragmentStage, "0:3(", 1},
        {"#version 430 core\nin vec3 aPosition;\nvec4 helper() { return vec4(1.0); }\n",
         whiteFragment, ShaderProgramFailure::Link, "main", 0},
    };
    for (const FailureCase& c : cases) {
        log.Clear();
        ShaderProgramFailure failure;
        EXPECT_FALSE(gl->CreateShaderFromSource(c.vertex, c.fragment, &failure));
        EXPECT_EQ(failure.step, c.step);
        EXPECT_NE(failure.driverLog.find(c.inLog), std::string::npos) << failure.driverLog;
        EXPECT_EQ(log.CountAt(Error), 0u) << "the caller reports the driver's log";
        EXPECT_EQ(log.CountAt(Info), 0u) << "nor is the source logged";
        EXPECT_EQ(log.CountAt(Warning), c.warnings);
    }
    ShaderProgramFailure failure;
    failure.step = ShaderProgramFailure::Link;
    auto program = gl->CreateShaderFromSource(passThroughVertex, whiteFragment, &failure);
    ASSERT_TRUE(program);
    EXPECT_EQ(failure.step, ShaderProgramFailure::None);
    gl->DeleteProgram(program->program);
}

TEST_F(ProgramTest, DeleteProgramReleasesIt) {
    auto program = Build(passThroughVertex, whiteFragment);
    ASSERT_TRUE(program);
    gl->UseProgram(0);
    gl->DeleteProgram(program->program);
    EXPECT_FALSE(glIsProgram(program->program));
}
