/*
 * Makes the test process's single OpenGL context on first demand and turns its driver errors into
 * test failures. The fixtures reach it through GLTestContext::Failure, which runs MakeContext once
 * and keeps the outcome in the state that State() holds. The debug callback counts errors in that
 * same state, and GLTest compares the count before and after each test. The read-back functions at
 * the end work on whatever context is current, so they need a set-up that succeeded.
 */
#include "support/GLTestContext.h"

#include <epoxy/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/EngineServices.h"
#include "render/GpuResourceManager.h"
#include "render/OpenGLAPI.h"
#include "shaders/ShaderErrorReport.h"

namespace {

struct ContextState {
    std::string failure;
    int driverErrors = 0;
    std::string lastDriverError;
};

ContextState& State() {
    static ContextState state;
    return state;
}

// Runs inside the OpenGL call that caused the message, because MakeContext turns on synchronous
// output. The count is therefore up to date as soon as that call returns. Messages of other types,
// such as performance hints, are dropped.
void GLAPIENTRY OnDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message,
                               const void*) {
    if (type != GL_DEBUG_TYPE_ERROR) return;
    ContextState& state = State();
    ++state.driverErrors;
    state.lastDriverError = message;
    std::fprintf(stderr, "OpenGL error: %s\n", message);
}

// Empty on success, else the reason.
std::string MakeContext() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "DISPLAY is not set: run the tests under xvfb-run";
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("SDL_Init failed: ") + SDL_GetError();
    const char* driver = SDL_GetCurrentVideoDriver();
    // x11 under Xvfb; offscreen (EGL) where no display is set.
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "offscreen") != 0))
        return std::string("SDL video driver is ") + (driver ? driver : "none") +
               ", neither x11 nor offscreen";
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window =
        SDL_CreateWindow("cadence tests", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         GLTestContext::WindowWidth, GLTestContext::WindowHeight,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return std::string("SDL_CreateWindow failed: ") + SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return std::string("SDL_GL_CreateContext failed: ") + SDL_GetError();
    if (SDL_GL_MakeCurrent(window, context) != 0)
        return std::string("SDL_GL_MakeCurrent failed: ") + SDL_GetError();
    // epoxy asks the current context for its version, so this has to follow SDL_GL_MakeCurrent.
    if (epoxy_gl_version() < 43) return "the driver does not offer OpenGL 4.3";
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(OnDebugMessage, nullptr);
    return "";
}

}  // namespace

const std::string& GLTestContext::Failure() {
    static bool made = false;
    if (!made) {
        // Set before the attempt, so a failure is kept as well: later tests get the same reason at
        // once instead of trying again.
        made = true;
        State().failure = MakeContext();
    }
    return State().failure;
}

int GLTestContext::DriverErrorCount() { return State().driverErrors; }

const std::string& GLTestContext::LastDriverError() { return State().lastDriverError; }

void GLTest::SetUp() {
    const std::string& failure = GLTestContext::Failure();
    ASSERT_TRUE(failure.empty()) << "No OpenGL context: " << failure;
    driverErrorsAtStart = GLTestContext::DriverErrorCount();
}

void GLTest::TearDown() {
    if (!allowDriverErrors) {
        EXPECT_EQ(GLTestContext::DriverErrorCount(), driverErrorsAtStart)
            << "OpenGL reported errors, the last: " << GLTestContext::LastDriverError();
    }
}

void GLServicesTest::SetUp() {
    GLTest::SetUp();
    // A failed ASSERT in GLTest::SetUp returns from that function only. Without this check the
    // services would be built with no context.
    if (HasFatalFailure()) return;
    // The API object comes first because the resource manager is constructed from a reference to
    // it.
    if (!EngineServices::openGL) EngineServices::openGL = new OpenGLAPI();
    if (!EngineServices::gpuResources)
        EngineServices::gpuResources = new GpuResourceManager(*EngineServices::openGL);
    EngineServices::openGL->ResetState();
    ShaderErrorReport::Instance().Clear();  // each test meets its shader faults afresh
}

std::ostream& operator<<(std::ostream& out, const Pixel& pixel) {
    // The casts make the channels print as numbers; a uint8_t would go out as a character.
    return out << "Pixel(" << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b) << ", "
               << int(pixel.a) << ")";
}

std::vector<Pixel> ReadPixels(int x, int y, int width, int height) {
    std::vector<Pixel> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Keeps rows free of padding. With an alignment of 8, a row of 3 pixels (12 bytes) would take
    // 16 and overrun the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Pixel ReadPixel(int x, int y) { return ReadPixels(x, y, 1, 1)[0]; }

std::vector<Vec4> ReadPixelsFloat(int x, int y, int width, int height) {
    std::vector<Vec4> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

std::vector<uint32_t> ReadTexture(unsigned texture, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Takes the texture by name, so no binding changes. The byte count bounds the write: a larger
    // level raises an OpenGL error instead of overrunning the vector.
    glGetTextureImage(texture, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      static_cast<GLsizei>(pixels.size() * sizeof(uint32_t)), pixels.data());
    return pixels;
}
