// Program compilation, linking and introspection of the OpenGL layer.
#include <epoxy/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "graph/NodeType.h"
#include "render/GLObjectCounts.h"
#include "render/OpenGLAPI.h"
#include "render/VertexAttribute.h"
#include "system/Logger.h"

namespace {

// One row pairs the type OpenGL reports for a uniform or vertex input with the engine's code for
// it. A type without a row comes out as NoNodeType.
struct TypeCode {
    GLenum glType;
    NodeType code;
};

// Mat4 is last: vertex inputs stop before it.
static const TypeCode typeCodes[] = {
    {GL_FLOAT, FloatType},     {GL_FLOAT_VEC2, Vec2Type}, {GL_FLOAT_VEC3, Vec3Type},
    {GL_FLOAT_VEC4, Vec4Type}, {GL_FLOAT_MAT4, Mat4Type},
};
constexpr int UniformTypeRows = sizeof(typeCodes) / sizeof(typeCodes[0]);
// The four rows from float to vec4. Only the last row is dropped, so a new row has to go before
// Mat4Type if vertex inputs may use it, and the assertion below has to change with it.
constexpr int AttributeTypeRows = UniformTypeRows - 1;
static_assert(UniformTypeRows == 5, "float, vec2, vec3, vec4 and mat4");

// Searches only the first rowsToSearch rows, so the same GL type can give two answers:
// GL_FLOAT_MAT4 is Mat4Type with UniformTypeRows (5) and NoNodeType with AttributeTypeRows (4).
NodeType ToTypeCode(GLenum glType, int rowsToSearch) {
    for (int row = 0; row < rowsToSearch; ++row)
        if (typeCodes[row].glType == glType) return typeCodes[row].code;
    return NoNodeType;
}

// Decides which list of the program a uniform goes to. A sampler type not named here, such as
// GL_SAMPLER_CUBE, would be listed as a plain uniform with NoNodeType and get no texture unit.
bool IsSamplerType(GLenum glType) {
    return glType == GL_SAMPLER_2D || glType == GL_SAMPLER_2D_MULTISAMPLE ||
           glType == GL_SAMPLER_2D_SHADOW;
}

using ActiveQuery = void(GLAPIENTRY*)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*);

// Calls visit (name, type) for each active uniform or vertex input, in OpenGL's order.
template <typename Visit>
void ForEachActive(GLuint program, GLenum countName, GLenum maxLengthName, ActiveQuery query,
                   Visit visit) {
    GLint count = 0, maxLength = 0;
    glGetProgramiv(program, countName, &count);
    // The longest name's length counts its terminating NUL, so one buffer of that size serves
    // every query. With nothing active the length can be 0, and the buffer still gets 1 byte.
    glGetProgramiv(program, maxLengthName, &maxLength);
    std::string buffer(static_cast<size_t>(maxLength > 0 ? maxLength : 1), '\0');
    for (GLint index = 0; index < count; ++index) {
        GLsizei written = 0;
        GLint size = 0;
        GLenum type = 0;
        query(program, static_cast<GLuint>(index), static_cast<GLsizei>(buffer.size()), &written,
              &size, &type, &buffer[0]);
        // written leaves out the NUL, so the name is cut to its real length: "color" read into a
        // 12-byte buffer is passed on as 5 characters, without the zeros behind it.
        visit(std::string(buffer.data(), static_cast<size_t>(written > 0 ? written : 0)), type);
    }
}

// Sorts the active uniforms into samplers and plain values. The order in which samplers are
// appended matters, since AssignSamplerUnits later gives each the unit of its place in the list.
void ListUniforms(GLuint program, ShaderProgram& result) {
    ForEachActive(
        program, GL_ACTIVE_UNIFORMS, GL_ACTIVE_UNIFORM_MAX_LENGTH, glGetActiveUniform,
        [&](const std::string& name, GLenum type) {
            // OpenGL gives -1 for a uniform without a location, such as a member of a uniform
            // block. The entry is listed all the same.
            GLint location = glGetUniformLocation(program, name.c_str());
            if (IsSamplerType(type)) result.samplers.push_back({location, name});
            else result.uniforms.push_back({ToTypeCode(type, UniformTypeRows), location, name});
        });
}

// Appends the vertex inputs that have a location; returns the names that no
// attribute has, for the caller to report.
std::vector<std::string> ListAttributes(GLuint program, ShaderProgram& result) {
    std::vector<std::string> unrecognized;
    ForEachActive(program, GL_ACTIVE_ATTRIBUTES, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, glGetActiveAttrib,
                  [&](const std::string& name, GLenum type) {
                      GLint location = glGetAttribLocation(program, name.c_str());
                      if (location < 0) return;  // a built-in input such as gl_VertexID
                      int attribute = FindVertexAttribute(name.c_str());
                      // An unknown name is reported but not dropped: the input is still listed,
                      // with NoVertexAttribute as its attribute, so the list holds every input
                      // that has a location.
                      if (attribute == NoVertexAttribute) unrecognized.push_back(name);
                      result.attributes.push_back(
                          {ToTypeCode(type, AttributeTypeRows), location, attribute, name});
                  });
    return unrecognized;
}

// The length OpenGL gives includes the NUL and is 0 when there is no log. Reading into at least 1
// byte and then resizing to written gives an empty string in that case.
std::string ShaderLog(GLuint shader) {
    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    std::string log(static_cast<size_t>(logLength > 0 ? logLength : 1), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), &written, &log[0]);
    log.resize(static_cast<size_t>(written > 0 ? written : 0));
    return log;
}

// logLength must be at least 1, as the buffer gets exactly that size. The callers ask only above
// 1, because a length of 1 is a lone NUL, an empty log.
std::string ProgramLog(GLuint program, GLint logLength) {
    std::string log(static_cast<size_t>(logLength), '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, logLength, &written, &log[0]);
    log.resize(static_cast<size_t>(written > 0 ? written : 0));
    return log;
}

// Reads no status back, because a query would make the caller wait for a driver that compiles on
// its own threads. StartShaderBuild depends on this; Compiled asks for the result later.
GLuint CompileShader(GLenum stage, const char* source) {
    GLuint shader = glCreateShader(stage);
    GLint length = static_cast<GLint>(std::strlen(source));
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    return shader;
}

// Waits until the driver has finished compiling this shader, so calling it right after
// CompileShader gives up any gain from parallel compiles.
bool Compiled(GLuint shader) {
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    return compiled == GL_TRUE;
}

}  // namespace

// Compiles and waits in one go. The shader object is deleted on both paths, so the caller has only
// program to clean up.
bool CompileAndAttachShader(unsigned program, unsigned stage, const char* source,
                            std::string* driverLog) {
    GLuint shader = CompileShader(stage, source);
    if (Compiled(shader)) {
        glAttachShader(program, shader);
        glDeleteShader(shader);  // lives on while attached
        return true;
    }
    // The source goes out ahead of the driver's log, so that the line numbers the driver complains
    // about can be looked up in the text just above.
    if (!driverLog) LOG(Info, "\n%s", source);
    std::string log = ShaderLog(shader);
    if (driverLog) *driverLog = log;
    else LOG(Error, "%s", log.c_str());
    glDeleteShader(shader);
    return false;
}

// Works through vertex stage, fragment stage and link, stopping at the first that fails, so one
// failure is reported even if both texts are wrong. Each failure path deletes the program before
// returning null.
std::unique_ptr<ShaderProgram> OpenGLAPI::CreateShaderFromSource(const char* vertexSource,
                                                                 const char* fragmentSource,
                                                                 ShaderProgramFailure* failure) {
    std::string* driverLog = failure ? &failure->driverLog : nullptr;
    // Clears what an earlier build left there, so that after a success the caller does not find an
    // old step or log.
    if (failure) *failure = ShaderProgramFailure();
    GLuint program = glCreateProgram();
    if (!CompileAndAttachShader(program, GL_VERTEX_SHADER, vertexSource, driverLog)) {
        if (failure) failure->step = ShaderProgramFailure::VertexStage;
        LOG_WARNING("Vertex shader compilation failed.");
        glDeleteProgram(program);
        return nullptr;
    }
    if (!CompileAndAttachShader(program, GL_FRAGMENT_SHADER, fragmentSource, driverLog)) {
        if (failure) failure->step = ShaderProgramFailure::FragmentStage;
        LOG_WARNING("Fragment shader compilation failed.");
        // The vertex stage is attached by now and already marked for deletion, so it goes with the
        // program.
        glDeleteProgram(program);
        return nullptr;
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE, logLength = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 1) {
        std::string log = ProgramLog(program, logLength);
        // A program that linked may still have a log. It is logged as a warning even when failure
        // is given, since failure describes only builds that returned null.
        if (linked) LOG_WARNING("Shader compiler: %s", log.c_str());  // driver warnings
        else if (failure) failure->driverLog = log;
        else LOG_ERROR("Can't link shader: %s", log.c_str());
    }
    if (!linked) {
        if (failure) failure->step = ShaderProgramFailure::Link;
        glDeleteProgram(program);
        return nullptr;
    }
    std::vector<std::string> unrecognized;
    auto result = DescribeLinkedProgram(program, unrecognized);
    for (const std::string& name : unrecognized)
        LOG_ERROR("Unrecognized vertex attribute name: %s", name.c_str());
    return result;
}

// Both ways of building end here, so their records are made alike. It must get a linked program,
// because locations exist only after linking.
std::unique_ptr<ShaderProgram> OpenGLAPI::DescribeLinkedProgram(
    unsigned program, std::vector<std::string>& unrecognizedInputs) {
    auto result = std::make_unique<ShaderProgram>();
    result->program = program;
    // Counted only after a successful link. The failure paths delete their program without passing
    // here, so they need not lower the count.
    ++LiveGLObjects().programs;
    ListUniforms(program, *result);
    unrecognizedInputs = ListAttributes(program, *result);
    // Needs the finished sampler list, so it has to follow ListUniforms.
    AssignSamplerUnits(*result);
    return result;
}

// Makes no status query at any point, which is what keeps it from waiting. Both stages are
// compiled even if the first is wrong, as that is not known yet.
ShaderBuild OpenGLAPI::StartShaderBuild(const char* vertexSource, const char* fragmentSource) {
    ShaderBuild build;
    build.program = glCreateProgram();
    build.vertexShader = CompileShader(GL_VERTEX_SHADER, vertexSource);
    build.fragmentShader = CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
    // Linking stages that failed to compile fails too: Finish tells which step it was.
    glAttachShader(build.program, build.vertexShader);
    glAttachShader(build.program, build.fragmentShader);
    glLinkProgram(build.program);
    return build;
}

bool OpenGLAPI::IsShaderBuildDone(const ShaderBuild& build) {
    if (!ParallelShaderCompile()) return true;
    GLint done = GL_FALSE;
    // This query answers at once instead of waiting. The KHR and ARB extensions share the same
    // value for it. A true answer means finished, not succeeded: a failed link is done too.
    glGetProgramiv(build.program, GL_COMPLETION_STATUS_KHR, &done);
    return done == GL_TRUE;
}

std::unique_ptr<ShaderProgram> OpenGLAPI::FinishShaderBuild(const ShaderBuild& build,
                                                            ShaderProgramFailure& failure) {
    // The check after the two stages relies on a fresh ShaderProgramFailure having the step None.
    failure = ShaderProgramFailure();
    // The stages are asked before the link, because a bad stage also fails the link and would
    // otherwise be reported as Link. If both stages are bad, only the vertex stage is named.
    if (!Compiled(build.vertexShader)) {
        failure.step = ShaderProgramFailure::VertexStage;
        failure.driverLog = ShaderLog(build.vertexShader);
        LOG_WARNING("Vertex shader compilation failed.");
    } else if (!Compiled(build.fragmentShader)) {
        failure.step = ShaderProgramFailure::FragmentStage;
        failure.driverLog = ShaderLog(build.fragmentShader);
        LOG_WARNING("Fragment shader compilation failed.");
    }
    if (failure.step != ShaderProgramFailure::None) {
        AbandonShaderBuild(build);
        return nullptr;
    }
    GLint linked = GL_FALSE, logLength = 0;
    glGetProgramiv(build.program, GL_LINK_STATUS, &linked);
    glGetProgramiv(build.program, GL_INFO_LOG_LENGTH, &logLength);
    // Read before AbandonShaderBuild can delete the program, since the log goes with it.
    std::string log = logLength > 1 ? ProgramLog(build.program, logLength) : std::string();
    if (!linked) {
        failure.step = ShaderProgramFailure::Link;
        failure.driverLog = log;
        AbandonShaderBuild(build);
        return nullptr;
    }
    if (!log.empty()) LOG_WARNING("Shader compiler: %s", log.c_str());  // driver warnings
    // The stages live on while attached, and go with the program.
    glDeleteShader(build.vertexShader);
    glDeleteShader(build.fragmentShader);
    std::vector<std::string> unrecognized;
    auto result = DescribeLinkedProgram(build.program, unrecognized);
    for (const std::string& name : unrecognized)
        LOG_ERROR("Unrecognized vertex attribute name: %s", name.c_str());
    return result;
}

// For a build that has not been finished. After a successful FinishShaderBuild the program belongs
// to the returned record, and after a failed one the objects are already deleted.
void OpenGLAPI::AbandonShaderBuild(const ShaderBuild& build) {
    glDeleteShader(build.vertexShader);
    glDeleteShader(build.fragmentShader);
    glDeleteProgram(build.program);
}
