/*
 * Records the OpenGL calls a test makes, as text, while still passing them on to the driver.
 * Building a GLCallLog puts wrappers in place of epoxy's function pointers, once per process, and
 * makes that log the active one. A wrapper hands its name and arguments to RecordCall, which
 * formats them with GLCall and appends the text to the active log through Record. Functions and
 * CallsOf then read the list back in call order. The wrappers stay in place after a log is
 * destroyed and merely forward until another is built.
 */
#include "support/GLCallLog.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>
#include <tuple>

namespace {

// The log that receives calls, or null when none does. It is one pointer for the whole process and
// is used without a lock, so wrapped calls must not run on several threads at once while a log is
// active.
GLCallLog* activeLog = nullptr;

// The arguments arrive as a tuple because the macros paste a whole parenthesised list after
// std::make_tuple: (target, texture) becomes make_tuple(target, texture), and () becomes an empty
// tuple. std::apply spreads it out again behind the function name for GLCall.
template <typename... Args>
void RecordCall(const char* function, const std::tuple<Args...>& arguments) {
    // Leaves before any formatting, so pointers such as uniform values are not read here when
    // nobody is recording.
    if (!activeLog) return;
    GLCallLog::Record(
        std::apply([function](auto... values) { return GLCall(function, values...); }, arguments));
}

}  // namespace

namespace {

// Every entry point goes through a pointer of epoxy's (epoxy_glEnable for
// glEnable); a wrapper put in its place records the call and forwards it to the
// driver's function, looked up through SDL.
#define CADENCE_WRAP_GL_RECORDING(Return, name, Params, Args, Recorded)                  \
    decltype(epoxy_##name) driver_##name = nullptr;                                      \
    Return GLAPIENTRY wrap_##name Params {                                               \
        RecordCall(#name, std::make_tuple Recorded);                                     \
        return driver_##name Args;                                                       \
    }                                                                                    \
    void install_##name() {                                                              \
        if (!driver_##name)                                                              \
            driver_##name =                                                              \
                reinterpret_cast<decltype(driver_##name)>(SDL_GL_GetProcAddress(#name)); \
        if (driver_##name) epoxy_##name = wrap_##name;                                   \
    }

// (The name is pasted, never passed on to another macro: epoxy defines glEnable
// and the others as macros, which would expand.)
#define CADENCE_WRAP_GL(Return, name, Params, Args)                                      \
    decltype(epoxy_##name) driver_##name = nullptr;                                      \
    Return GLAPIENTRY wrap_##name Params {                                               \
        RecordCall(#name, std::make_tuple Args);                                         \
        return driver_##name Args;                                                       \
    }                                                                                    \
    void install_##name() {                                                              \
        if (!driver_##name)                                                              \
            driver_##name =                                                              \
                reinterpret_cast<decltype(driver_##name)>(SDL_GL_GetProcAddress(#name)); \
        if (driver_##name) epoxy_##name = wrap_##name;                                   \
    }

// Uniform arrays record their values, not their address.
#define UNIFORM_PARAMS (GLint location, GLsizei count, const GLfloat* values)
// The count of a uniform call is in vectors or matrices, not floats, so the wrappers multiply it
// by the components of one element: glUniform3fv with count 2 records 6 floats, glUniformMatrix4fv
// with count 1 records 16. The driver still gets the count unchanged.
#define UNIFORM_ARGS (location, count, values)

// Each line gives the return type, the name, the parameters and the argument list, which serves
// both for the record and for the forwarded call. glEnable(cap) thus becomes wrap_glEnable, which
// records "glEnable" with cap and then calls driver_glEnable(cap). Recording comes first, so a log
// shows what was asked, not what the driver returned or wrote. A new entry point needs a line here
// and its install call in InstallWrappers; without the latter its calls go through unrecorded.
CADENCE_WRAP_GL(void, glEnable, (GLenum cap), (cap))
CADENCE_WRAP_GL(void, glDisable, (GLenum cap), (cap))
CADENCE_WRAP_GL(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
CADENCE_WRAP_GL(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
CADENCE_WRAP_GL(void, glBlendFunc, (GLenum source, GLenum destination), (source, destination))
CADENCE_WRAP_GL(void, glCullFace, (GLenum mode), (mode))
CADENCE_WRAP_GL(void, glClear, (GLbitfield mask), (mask))
CADENCE_WRAP_GL(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height),
                (x, y, width, height))
CADENCE_WRAP_GL(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height),
                (x, y, width, height))
CADENCE_WRAP_GL(void, glDepthRange, (GLclampd nearDepth, GLclampd farDepth), (nearDepth, farDepth))
CADENCE_WRAP_GL(void, glDrawBuffer, (GLenum mode), (mode))
CADENCE_WRAP_GL(void, glReadBuffer, (GLenum mode), (mode))
CADENCE_WRAP_GL(void, glTexImage2D,
                (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                 GLint border, GLenum format, GLenum type, const void* pixels),
                (target, level, internalFormat, width, height, border, format, type, pixels))
CADENCE_WRAP_GL(void, glTexParameteri, (GLenum target, GLenum name, GLint value),
                (target, name, value))
CADENCE_WRAP_GL(void, glTexParameterf, (GLenum target, GLenum name, GLfloat value),
                (target, name, value))
CADENCE_WRAP_GL(void, glGenTextures, (GLsizei count, GLuint* textures), (count, textures))
CADENCE_WRAP_GL(void, glDeleteTextures, (GLsizei count, const GLuint* textures), (count, textures))
CADENCE_WRAP_GL(void, glDepthMask, (GLboolean flag), (flag))
CADENCE_WRAP_GL(void, glActiveTexture, (GLenum unit), (unit))
CADENCE_WRAP_GL(void, glBindFramebuffer, (GLenum target, GLuint frameBuffer), (target, frameBuffer))
CADENCE_WRAP_GL(void, glBlitFramebuffer,
                (GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1,
                 GLint dy1, GLbitfield mask, GLenum filter),
                (sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter))
CADENCE_WRAP_GL(void, glFramebufferTexture2D,
                (GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture,
                 GLint level),
                (target, attachment, textureTarget, texture, level))
CADENCE_WRAP_GL(void, glGenFramebuffers, (GLsizei count, GLuint* frameBuffers),
                (count, frameBuffers))
CADENCE_WRAP_GL(void, glDeleteFramebuffers, (GLsizei count, const GLuint* frameBuffers),
                (count, frameBuffers))
CADENCE_WRAP_GL(GLenum, glCheckFramebufferStatus, (GLenum target), (target))
CADENCE_WRAP_GL(void, glDrawBuffers, (GLsizei count, const GLenum* buffers), (count, buffers))
CADENCE_WRAP_GL(void, glTexImage2DMultisample,
                (GLenum target, GLsizei samples, GLenum internalFormat, GLsizei width,
                 GLsizei height, GLboolean fixedLocations),
                (target, samples, internalFormat, width, height, fixedLocations))
CADENCE_WRAP_GL(void, glGenerateMipmap, (GLenum target), (target))
CADENCE_WRAP_GL(void, glGenBuffers, (GLsizei count, GLuint* buffers), (count, buffers))
CADENCE_WRAP_GL(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))
CADENCE_WRAP_GL(void, glBufferData,
                (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
                (target, size, data, usage))
CADENCE_WRAP_GL(void*, glMapBuffer, (GLenum target, GLenum access), (target, access))
CADENCE_WRAP_GL(GLboolean, glUnmapBuffer, (GLenum target), (target))
CADENCE_WRAP_GL(void, glDeleteBuffers, (GLsizei count, const GLuint* buffers), (count, buffers))
CADENCE_WRAP_GL(void, glEnableVertexAttribArray, (GLuint index), (index))
CADENCE_WRAP_GL(void, glDisableVertexAttribArray, (GLuint index), (index))
CADENCE_WRAP_GL(void, glVertexAttribPointer,
                (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                 const void* offset),
                (index, size, type, normalized, stride, offset))
CADENCE_WRAP_GL(void, glDrawArraysInstanced,
                (GLenum mode, GLint first, GLsizei count, GLsizei instances),
                (mode, first, count, instances))
CADENCE_WRAP_GL(void, glDrawElementsInstanced,
                (GLenum mode, GLsizei count, GLenum type, const void* offset, GLsizei instances),
                (mode, count, type, offset, instances))
CADENCE_WRAP_GL(void, glUseProgram, (GLuint program), (program))
CADENCE_WRAP_GL(void, glUniform1i, (GLint location, GLint value), (location, value))
CADENCE_WRAP_GL(void, glUniform1f, (GLint location, GLfloat value), (location, value))
CADENCE_WRAP_GL_RECORDING(void, glUniform2fv, UNIFORM_PARAMS, UNIFORM_ARGS,
                          (location, count, GLCallFormat::Floats{values, count * 2}))
CADENCE_WRAP_GL_RECORDING(void, glUniform3fv, UNIFORM_PARAMS, UNIFORM_ARGS,
                          (location, count, GLCallFormat::Floats{values, count * 3}))
CADENCE_WRAP_GL_RECORDING(void, glUniform4fv, UNIFORM_PARAMS, UNIFORM_ARGS,
                          (location, count, GLCallFormat::Floats{values, count * 4}))
CADENCE_WRAP_GL_RECORDING(void, glUniformMatrix4fv,
                          (GLint location, GLsizei count, GLboolean transpose,
                           const GLfloat* values),
                          (location, count, transpose, values),
                          (location, count, transpose, GLCallFormat::Floats{values, count * 16}))
CADENCE_WRAP_GL(void, glProgramUniform1i, (GLuint program, GLint location, GLint value),
                (program, location, value))
CADENCE_WRAP_GL(void, glGenVertexArrays, (GLsizei count, GLuint* arrays), (count, arrays))
CADENCE_WRAP_GL(void, glBindVertexArray, (GLuint array), (array))
CADENCE_WRAP_GL(void, glDeleteVertexArrays, (GLsizei count, const GLuint* arrays), (count, arrays))
CADENCE_WRAP_GL(GLuint, glCreateProgram, (), ())
CADENCE_WRAP_GL(void, glDeleteProgram, (GLuint program), (program))
CADENCE_WRAP_GL(GLuint, glCreateShader, (GLenum stage), (stage))
CADENCE_WRAP_GL(void, glShaderSource,
                (GLuint shader, GLsizei count, const GLchar* const* texts, const GLint* lengths),
                (shader, count, texts, lengths))
CADENCE_WRAP_GL(void, glCompileShader, (GLuint shader), (shader))
CADENCE_WRAP_GL(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))
CADENCE_WRAP_GL(void, glDeleteShader, (GLuint shader), (shader))
CADENCE_WRAP_GL(void, glLinkProgram, (GLuint program), (program))

// Timer queries; a query's result is recorded with the value read (in place of
// the pointer), so a test sees what the caller learnt.
CADENCE_WRAP_GL(void, glGenQueries, (GLsizei count, GLuint* queries), (count, queries))
CADENCE_WRAP_GL(void, glDeleteQueries, (GLsizei count, const GLuint* queries), (count, queries))
CADENCE_WRAP_GL(void, glBeginQuery, (GLenum target, GLuint query), (target, query))
CADENCE_WRAP_GL(void, glEndQuery, (GLenum target), (target))
CADENCE_WRAP_GL(void, glQueryCounter, (GLuint query, GLenum target), (query, target))
CADENCE_WRAP_GL(void, glFinish, (), ())

#define CADENCE_WRAP_GL_QUERY_RESULT(name, Value)                                        \
    decltype(epoxy_##name) driver_##name = nullptr;                                      \
    void GLAPIENTRY wrap_##name(GLuint query, GLenum parameter, Value* value) {          \
        driver_##name(query, parameter, value);                                          \
        RecordCall(#name, std::make_tuple(query, parameter, value ? *value : Value(0))); \
    }                                                                                    \
    void install_##name() {                                                              \
        if (!driver_##name)                                                              \
            driver_##name =                                                              \
                reinterpret_cast<decltype(driver_##name)>(SDL_GL_GetProcAddress(#name)); \
        if (driver_##name) epoxy_##name = wrap_##name;                                   \
    }

CADENCE_WRAP_GL_QUERY_RESULT(glGetQueryObjectiv, GLint)
CADENCE_WRAP_GL_QUERY_RESULT(glGetQueryObjectuiv, GLuint)
CADENCE_WRAP_GL_QUERY_RESULT(glGetQueryObjecti64v, GLint64)
CADENCE_WRAP_GL_QUERY_RESULT(glGetQueryObjectui64v, GLuint64)

#undef CADENCE_WRAP_GL_QUERY_RESULT
#undef UNIFORM_PARAMS
#undef UNIFORM_ARGS
#undef CADENCE_WRAP_GL
#undef CADENCE_WRAP_GL_RECORDING

// Needs a current context; later calls change nothing.
void InstallWrappers() {
    // The flag is set whatever the lookups find, so a lookup that fails is not tried again. The
    // first GLCallLog of the process must therefore be built while a context is current; a later
    // one can't make up for it.
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Each install call looks up the driver's function and swaps epoxy's pointer only if one was
    // found. An entry point without an address keeps epoxy's own pointer, so no wrapper ever
    // forwards to null, but its calls are not recorded. The address comes from SDL because epoxy's
    // pointer may at first lead to a resolver that overwrites that same pointer, which would
    // remove the wrapper.
    install_glEnable();
    install_glDisable();
    install_glBindTexture();
    install_glClearColor();
    install_glBlendFunc();
    install_glCullFace();
    install_glClear();
    install_glViewport();
    install_glScissor();
    install_glDepthRange();
    install_glDrawBuffer();
    install_glReadBuffer();
    install_glTexImage2D();
    install_glTexParameteri();
    install_glTexParameterf();
    // The glGen calls record the count and the pointer, before the driver has filled in the new
    // names. A test meets those names in later calls, such as glBindTexture.
    install_glGenTextures();
    install_glDeleteTextures();
    install_glDepthMask();
    install_glActiveTexture();
    install_glBindFramebuffer();
    install_glBlitFramebuffer();
    install_glFramebufferTexture2D();
    install_glGenFramebuffers();
    install_glDeleteFramebuffers();
    install_glCheckFramebufferStatus();
    install_glDrawBuffers();
    install_glTexImage2DMultisample();
    install_glGenerateMipmap();
    install_glGenBuffers();
    install_glBindBuffer();
    // The data is recorded as a pointer and a size, so two uploads of different contents from one
    // address look alike.
    install_glBufferData();
    install_glMapBuffer();
    install_glUnmapBuffer();
    install_glDeleteBuffers();
    install_glEnableVertexAttribArray();
    install_glDisableVertexAttribArray();
    install_glVertexAttribPointer();
    install_glDrawArraysInstanced();
    install_glDrawElementsInstanced();
    install_glUseProgram();
    install_glUniform1i();
    install_glUniform1f();
    // Unlike the pointers above, these arrays are wrapped in GLCallFormat::Floats together with
    // their length, which lets the values themselves be recorded.
    install_glUniform2fv();
    install_glUniform3fv();
    install_glUniform4fv();
    install_glUniformMatrix4fv();
    install_glProgramUniform1i();
    install_glGenVertexArrays();
    install_glBindVertexArray();
    install_glDeleteVertexArrays();
    // A returned name is not part of the record; it shows up once it is passed on, for example to
    // glAttachShader or glUseProgram.
    install_glCreateProgram();
    install_glDeleteProgram();
    install_glCreateShader();
    install_glShaderSource();
    install_glCompileShader();
    install_glAttachShader();
    install_glDeleteShader();
    install_glLinkProgram();
    install_glGenQueries();
    install_glDeleteQueries();
    install_glBeginQuery();
    install_glEndQuery();
    install_glQueryCounter();
    install_glFinish();
    // These wrappers work the other way round: the driver runs first, because the value to record
    // exists only after it has written it. If it writes 1, the third recorded argument is 1; for a
    // null pointer 0 is recorded.
    install_glGetQueryObjectiv();
    install_glGetQueryObjectuiv();
    install_glGetQueryObjecti64v();
    install_glGetQueryObjectui64v();
}

}  // namespace

GLCallLog::GLCallLog() {
    // The wrappers must be in place before the test's first call, or that call would reach the
    // driver unseen.
    InstallWrappers();
    // The newest log takes over from one still active. Since its address is kept, it must stay
    // where it was built for as long as it records.
    activeLog = this;
}

GLCallLog::~GLCallLog() {
    // The check matters when logs overlap. If A is built before B, destroying A leaves B
    // recording. Destroying B ends recording altogether: A does not become active again, even if
    // it still exists.
    if (activeLog == this) activeLog = nullptr;
}

std::vector<std::string> GLCallLog::Functions() const {
    std::vector<std::string> names;
    // The name is the text before the first '('. Repeated calls stay in the list, so a test can
    // compare the exact sequence.
    for (const std::string& call : calls) names.push_back(call.substr(0, call.find('(')));
    return names;
}

std::vector<std::string> GLCallLog::CallsOf(const std::string& function) const {
    std::vector<std::string> matching;
    for (const std::string& call : calls)
        if (call.compare(0, function.size() + 1, function + "(") == 0) matching.push_back(call);
    return matching;
}

// Static, since the wrappers know no log object. It tests activeLog itself, so a direct call
// without an active log is dropped.
void GLCallLog::Record(std::string call) {
    if (activeLog) activeLog->calls.push_back(std::move(call));
}
