#include "support/GLCallLog.h"

#include <GL/glew.h>
#include <dlfcn.h>

#include <cstring>
#include <tuple>

namespace {

GLCallLog* activeLog = nullptr;

template <typename... Args>
void RecordCall(const char* function, const std::tuple<Args...>& arguments) {
    if (!activeLog) return;
    GLCallLog::Record(std::apply(
        [function](auto... values) { return GLCall(function, values...); }, arguments));
}

// The driver's own entry point of an OpenGL 1.1 function this file redefines.
template <typename Function>
Function NextDefinition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// OpenGL 1.1: the engine links to these definitions instead of the driver's.
#define CADENCE_WRAP_GL11(Return, name, Params, Args)                                    \
    extern "C" Return GLAPIENTRY name Params {                                           \
        static const auto next = NextDefinition<Return(GLAPIENTRY*) Params>(#name);      \
        RecordCall(#name, std::make_tuple Args);                                         \
        return next Args;                                                                \
    }

CADENCE_WRAP_GL11(void, glEnable, (GLenum cap), (cap))
CADENCE_WRAP_GL11(void, glDisable, (GLenum cap), (cap))
CADENCE_WRAP_GL11(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
CADENCE_WRAP_GL11(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a),
                  (r, g, b, a))
CADENCE_WRAP_GL11(void, glBlendFunc, (GLenum source, GLenum destination), (source, destination))
CADENCE_WRAP_GL11(void, glCullFace, (GLenum mode), (mode))
CADENCE_WRAP_GL11(void, glClear, (GLbitfield mask), (mask))
CADENCE_WRAP_GL11(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height),
                  (x, y, width, height))
CADENCE_WRAP_GL11(void, glDepthRange, (GLclampd nearDepth, GLclampd farDepth),
                  (nearDepth, farDepth))
CADENCE_WRAP_GL11(void, glDrawBuffer, (GLenum mode), (mode))
CADENCE_WRAP_GL11(void, glReadBuffer, (GLenum mode), (mode))
CADENCE_WRAP_GL11(void, glTexImage2D,
                  (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                   GLint border, GLenum format, GLenum type, const void* pixels),
                  (target, level, internalFormat, width, height, border, format, type, pixels))
CADENCE_WRAP_GL11(void, glTexParameteri, (GLenum target, GLenum name, GLint value),
                  (target, name, value))
CADENCE_WRAP_GL11(void, glTexParameterf, (GLenum target, GLenum name, GLfloat value),
                  (target, name, value))
CADENCE_WRAP_GL11(void, glGenTextures, (GLsizei count, GLuint* textures), (count, textures))
CADENCE_WRAP_GL11(void, glDeleteTextures, (GLsizei count, const GLuint* textures),
                  (count, textures))
CADENCE_WRAP_GL11(void, glDepthMask, (GLboolean flag), (flag))

#undef CADENCE_WRAP_GL11

namespace {

// Newer entry points: GLEW loads them through glXGetProcAddressARB, which hands
// it these wrappers; each keeps the driver's address to forward to.
#define CADENCE_WRAP_GLEW(Type, Return, name, Params, Args)                               \
    Type driver_##name = nullptr;                                                         \
    Return GLAPIENTRY wrap_##name Params {                                                \
        RecordCall(#name, std::make_tuple Args);                                          \
        return driver_##name Args;                                                        \
    }                                                                                     \
    [[maybe_unused]] const Type checked_##name = wrap_##name;  // the signatures agree

CADENCE_WRAP_GLEW(PFNGLACTIVETEXTUREPROC, void, glActiveTexture, (GLenum unit), (unit))
CADENCE_WRAP_GLEW(PFNGLBINDFRAMEBUFFERPROC, void, glBindFramebuffer,
                  (GLenum target, GLuint frameBuffer), (target, frameBuffer))
CADENCE_WRAP_GLEW(PFNGLBLITFRAMEBUFFERPROC, void, glBlitFramebuffer,
                  (GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1,
                   GLint dy1, GLbitfield mask, GLenum filter),
                  (sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter))
CADENCE_WRAP_GLEW(PFNGLFRAMEBUFFERTEXTURE2DPROC, void, glFramebufferTexture2D,
                  (GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture,
                   GLint level),
                  (target, attachment, textureTarget, texture, level))
CADENCE_WRAP_GLEW(PFNGLGENFRAMEBUFFERSPROC, void, glGenFramebuffers,
                  (GLsizei count, GLuint* frameBuffers), (count, frameBuffers))
CADENCE_WRAP_GLEW(PFNGLDELETEFRAMEBUFFERSPROC, void, glDeleteFramebuffers,
                  (GLsizei count, const GLuint* frameBuffers), (count, frameBuffers))
CADENCE_WRAP_GLEW(PFNGLCHECKFRAMEBUFFERSTATUSPROC, GLenum, glCheckFramebufferStatus,
                  (GLenum target), (target))
CADENCE_WRAP_GLEW(PFNGLDRAWBUFFERSPROC, void, glDrawBuffers, (GLsizei count, const GLenum* buffers),
                  (count, buffers))
CADENCE_WRAP_GLEW(PFNGLTEXIMAGE2DMULTISAMPLEPROC, void, glTexImage2DMultisample,
                  (GLenum target, GLsizei samples, GLenum internalFormat, GLsizei width,
                   GLsizei height, GLboolean fixedLocations),
                  (target, samples, internalFormat, width, height, fixedLocations))
CADENCE_WRAP_GLEW(PFNGLGENERATEMIPMAPPROC, void, glGenerateMipmap, (GLenum target), (target))
CADENCE_WRAP_GLEW(PFNGLGENBUFFERSPROC, void, glGenBuffers, (GLsizei count, GLuint* buffers),
                  (count, buffers))
CADENCE_WRAP_GLEW(PFNGLBINDBUFFERPROC, void, glBindBuffer, (GLenum target, GLuint buffer),
                  (target, buffer))
CADENCE_WRAP_GLEW(PFNGLBUFFERDATAPROC, void, glBufferData,
                  (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
                  (target, size, data, usage))
CADENCE_WRAP_GLEW(PFNGLMAPBUFFERPROC, void*, glMapBuffer, (GLenum target, GLenum access),
                  (target, access))
CADENCE_WRAP_GLEW(PFNGLUNMAPBUFFERPROC, GLboolean, glUnmapBuffer, (GLenum target), (target))
CADENCE_WRAP_GLEW(PFNGLDELETEBUFFERSPROC, void, glDeleteBuffers,
                  (GLsizei count, const GLuint* buffers), (count, buffers))
CADENCE_WRAP_GLEW(PFNGLENABLEVERTEXATTRIBARRAYPROC, void, glEnableVertexAttribArray,
                  (GLuint index), (index))
CADENCE_WRAP_GLEW(PFNGLDISABLEVERTEXATTRIBARRAYPROC, void, glDisableVertexAttribArray,
                  (GLuint index), (index))
CADENCE_WRAP_GLEW(PFNGLVERTEXATTRIBPOINTERPROC, void, glVertexAttribPointer,
                  (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                   const void* offset),
                  (index, size, type, normalized, stride, offset))
CADENCE_WRAP_GLEW(PFNGLDRAWARRAYSINSTANCEDPROC, void, glDrawArraysInstanced,
                  (GLenum mode, GLint first, GLsizei count, GLsizei instances),
                  (mode, first, count, instances))
CADENCE_WRAP_GLEW(PFNGLDRAWELEMENTSINSTANCEDPROC, void, glDrawElementsInstanced,
                  (GLenum mode, GLsizei count, GLenum type, const void* offset, GLsizei instances),
                  (mode, count, type, offset, instances))
CADENCE_WRAP_GLEW(PFNGLUSEPROGRAMPROC, void, glUseProgram, (GLuint program), (program))
CADENCE_WRAP_GLEW(PFNGLUNIFORM1IPROC, void, glUniform1i, (GLint location, GLint value),
                  (location, value))
CADENCE_WRAP_GLEW(PFNGLUNIFORM1FPROC, void, glUniform1f, (GLint location, GLfloat value),
                  (location, value))
CADENCE_WRAP_GLEW(PFNGLUNIFORM2FVPROC, void, glUniform2fv,
                  (GLint location, GLsizei count, const GLfloat* values), (location, count, values))
CADENCE_WRAP_GLEW(PFNGLUNIFORM3FVPROC, void, glUniform3fv,
                  (GLint location, GLsizei count, const GLfloat* values), (location, count, values))
CADENCE_WRAP_GLEW(PFNGLUNIFORM4FVPROC, void, glUniform4fv,
                  (GLint location, GLsizei count, const GLfloat* values), (location, count, values))
CADENCE_WRAP_GLEW(PFNGLUNIFORMMATRIX4FVPROC, void, glUniformMatrix4fv,
                  (GLint location, GLsizei count, GLboolean transpose, const GLfloat* values),
                  (location, count, transpose, values))
CADENCE_WRAP_GLEW(PFNGLCREATEPROGRAMPROC, GLuint, glCreateProgram, (), ())
CADENCE_WRAP_GLEW(PFNGLDELETEPROGRAMPROC, void, glDeleteProgram, (GLuint program), (program))
CADENCE_WRAP_GLEW(PFNGLCREATESHADERPROC, GLuint, glCreateShader, (GLenum stage), (stage))
CADENCE_WRAP_GLEW(PFNGLSHADERSOURCEPROC, void, glShaderSource,
                  (GLuint shader, GLsizei count, const GLchar* const* texts, const GLint* lengths),
                  (shader, count, texts, lengths))
CADENCE_WRAP_GLEW(PFNGLCOMPILESHADERPROC, void, glCompileShader, (GLuint shader), (shader))
CADENCE_WRAP_GLEW(PFNGLATTACHSHADERPROC, void, glAttachShader, (GLuint program, GLuint shader),
                  (program, shader))
CADENCE_WRAP_GLEW(PFNGLDELETESHADERPROC, void, glDeleteShader, (GLuint shader), (shader))
CADENCE_WRAP_GLEW(PFNGLLINKPROGRAMPROC, void, glLinkProgram, (GLuint program), (program))

#undef CADENCE_WRAP_GLEW

using ProcAddress = void (*)();

struct GlewWrapper {
    const char* name;
    void** driverEntry;
    ProcAddress wrapper;
};

#define CADENCE_GLEW_ROW(name) \
    {#name, reinterpret_cast<void**>(&driver_##name), reinterpret_cast<ProcAddress>(&wrap_##name)}

const GlewWrapper glewWrappers[] = {
    CADENCE_GLEW_ROW(glActiveTexture),        CADENCE_GLEW_ROW(glBindFramebuffer),
    CADENCE_GLEW_ROW(glBlitFramebuffer),      CADENCE_GLEW_ROW(glFramebufferTexture2D),
    CADENCE_GLEW_ROW(glGenFramebuffers),      CADENCE_GLEW_ROW(glDeleteFramebuffers),
    CADENCE_GLEW_ROW(glCheckFramebufferStatus), CADENCE_GLEW_ROW(glDrawBuffers),
    CADENCE_GLEW_ROW(glTexImage2DMultisample), CADENCE_GLEW_ROW(glGenerateMipmap),
    CADENCE_GLEW_ROW(glGenBuffers),           CADENCE_GLEW_ROW(glBindBuffer),
    CADENCE_GLEW_ROW(glBufferData),           CADENCE_GLEW_ROW(glMapBuffer),
    CADENCE_GLEW_ROW(glUnmapBuffer),          CADENCE_GLEW_ROW(glDeleteBuffers),
    CADENCE_GLEW_ROW(glEnableVertexAttribArray), CADENCE_GLEW_ROW(glDisableVertexAttribArray),
    CADENCE_GLEW_ROW(glVertexAttribPointer),  CADENCE_GLEW_ROW(glDrawArraysInstanced),
    CADENCE_GLEW_ROW(glDrawElementsInstanced), CADENCE_GLEW_ROW(glUseProgram),
    CADENCE_GLEW_ROW(glUniform1i),            CADENCE_GLEW_ROW(glUniform1f),
    CADENCE_GLEW_ROW(glUniform2fv),           CADENCE_GLEW_ROW(glUniform3fv),
    CADENCE_GLEW_ROW(glUniform4fv),           CADENCE_GLEW_ROW(glUniformMatrix4fv),
    CADENCE_GLEW_ROW(glCreateProgram),        CADENCE_GLEW_ROW(glDeleteProgram),
    CADENCE_GLEW_ROW(glCreateShader),         CADENCE_GLEW_ROW(glShaderSource),
    CADENCE_GLEW_ROW(glCompileShader),        CADENCE_GLEW_ROW(glAttachShader),
    CADENCE_GLEW_ROW(glDeleteShader),         CADENCE_GLEW_ROW(glLinkProgram),
};

#undef CADENCE_GLEW_ROW

}  // namespace

// GLEW's loader: the driver's address for every name, a wrapper for the names above.
extern "C" ProcAddress glXGetProcAddressARB(const GLubyte* name) {
    static const auto next =
        NextDefinition<ProcAddress (*)(const GLubyte*)>("glXGetProcAddressARB");
    ProcAddress address = next(name);
    const char* text = reinterpret_cast<const char*>(name);
    for (const GlewWrapper& row : glewWrappers) {
        if (std::strcmp(row.name, text) != 0) continue;
        *row.driverEntry = reinterpret_cast<void*>(address);
        return address ? row.wrapper : nullptr;
    }
    return address;
}

GLCallLog::GLCallLog() { activeLog = this; }

GLCallLog::~GLCallLog() {
    if (activeLog == this) activeLog = nullptr;
}

std::vector<std::string> GLCallLog::Functions() const {
    std::vector<std::string> names;
    for (const std::string& call : calls) names.push_back(call.substr(0, call.find('(')));
    return names;
}

std::vector<std::string> GLCallLog::CallsOf(const std::string& function) const {
    std::vector<std::string> matching;
    for (const std::string& call : calls)
        if (call.compare(0, function.size() + 1, function + "(") == 0) matching.push_back(call);
    return matching;
}

void GLCallLog::Record(std::string call) {
    if (activeLog) activeLog->calls.push_back(std::move(call));
}
