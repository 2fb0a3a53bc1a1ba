#pragma once
// Records the real OpenGL calls made while a log is alive, as texts such as
// "glBindFramebuffer(36160, 3)", and forwards every call to the driver. It sees
// the calls of all code in the test executable: the first log puts recording
// wrappers in place of epoxy's entry-point pointers (a context must be current). Only the functions the render layer
// calls to change state, create, delete and draw are recorded (glGet* queries
// are not, except the results of query objects, recorded after the call with
// the value read in place of the pointer: "glGetQueryObjectuiv(7, 34919, 1)").
// One log at a time.
//
//   GLCallLog log;
//   gl.BindFrameBuffer(frameBuffer);
//   gl.BindFrameBuffer(frameBuffer);
//   EXPECT_EQ(log.Calls(), (std::vector<std::string>{
//                              GLCall("glBindFramebuffer", GL_FRAMEBUFFER, frameBuffer)}));
//
// Arguments print as numbers (enums too, GLboolean as 0 or 1, pointers as
// their address, so a buffer offset reads as the offset); a pointer to names
// (glDeleteTextures, glDrawBuffers) prints its first name as "[name]"; the
// values of glUniform2fv, 3fv, 4fv and glUniformMatrix4fv print as
// "[v0, v1, ...]" (GLCallFormat::Floats in an expected call).
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace GLCallFormat {

// Consecutive floats, recorded by value.
struct Floats {
    const float* values;
    int count;
};

inline void Append(std::string& text, const unsigned int* names) {
    text += names ? "[" + std::to_string(*names) + "]" : "0";
}

inline void Append(std::string& text, Floats floats) {
    text += "[";
    for (int i = 0; i < floats.count; ++i) {
        char buffer[32];
        // Nine digits tell every float apart: equal texts are equal values.
        std::snprintf(buffer, sizeof(buffer), i ? ", %.9g" : "%.9g",
                      static_cast<double>(floats.values[i]));
        text += buffer;
    }
    text += "]";
}

template <typename T>
void Append(std::string& text, T value) {
    if constexpr (std::is_floating_point<T>::value) {
        // As many digits as tell every value of the type apart.
        char buffer[40];
        std::snprintf(buffer, sizeof(buffer), sizeof(T) == sizeof(float) ? "%.9g" : "%.17g",
                      static_cast<double>(value));
        text += buffer;
    } else if constexpr (std::is_pointer<T>::value) {
        text += std::to_string(reinterpret_cast<uintptr_t>(value));
    } else if constexpr (std::is_signed<T>::value) {
        text += std::to_string(static_cast<long long>(value));
    } else {
        text += std::to_string(static_cast<unsigned long long>(value));
    }
}

}  // namespace GLCallFormat

// The text a call of function with these arguments is recorded as.
template <typename... Args>
std::string GLCall(const char* function, Args... args) {
    std::string text = std::string(function) + "(";
    bool first = true;
    ((text += first ? "" : ", ", first = false, GLCallFormat::Append(text, args)), ...);
    return text + ")";
}

class GLCallLog {
public:
    GLCallLog();
    ~GLCallLog();
    GLCallLog(const GLCallLog&) = delete;
    GLCallLog& operator=(const GLCallLog&) = delete;

    const std::vector<std::string>& Calls() const { return calls; }
    // The function names of the recorded calls, in order.
    std::vector<std::string> Functions() const;
    // The recorded calls of one function, in order.
    std::vector<std::string> CallsOf(const std::string& function) const;
    size_t Count(const std::string& function) const { return CallsOf(function).size(); }
    void Clear() { calls.clear(); }

    // Called by the wrappers.
    static void Record(std::string call);

private:
    std::vector<std::string> calls;
};
