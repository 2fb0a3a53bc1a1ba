#include "platform/SdlWindow.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/TerminationSignals.h"
#include "system/Logger.h"

namespace {

// Keeps the OpenGL driver modules (".../dri/*_dri.so") loaded until the process
// ends. The driver frees some of its memory only then; unloaded earlier, its
// code has no name in a leak report and the report cannot be told from one
// about the player's own memory.
void KeepGraphicsDriversLoaded() {
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && std::strstr(name, "/dri/") && std::strstr(name, "_dri.so"))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace

SdlWindow::~SdlWindow() {
    if (watching) SDL_DelEventWatch(&SdlWindow::WatchEvent, this);
    if (context) KeepGraphicsDriversLoaded();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::Open(WindowMode windowMode) {
    if (windowMode == WindowMode::Headless) ChooseHeadlessDriver();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LOG_ERROR("Cannot open the display: %s", SDL_GetError());
        return false;
    }
    videoStarted = true;
    // Without DISPLAY SDL picks its offscreen driver, which the player does not use.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (windowMode != WindowMode::Headless && (!driver || strcmp(driver, "x11") != 0)) {
        LOG_ERROR("No X display (video driver %s): set DISPLAY to an X server",
                  driver ? driver : "none");
        return false;
    }

    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        LOG_ERROR("Cannot read the desktop size: %s", SDL_GetError());
        return false;
    }
    widthPx = mode.w;
    heightPx = mode.h;
    if (windowMode == WindowMode::Windowed) {
        widthPx = windowedWidthPx;
        heightPx = windowedHeightPx;
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags =
        SDL_WINDOW_OPENGL |
        (windowMode == WindowMode::FullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_HIDDEN);
    if (windowMode == WindowMode::Windowed) flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, widthPx,
                              heightPx, flags);
    if (!window) {
        LOG_ERROR("Cannot open the window: %s", SDL_GetError());
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        LOG_ERROR("Cannot create an OpenGL 4.3 context: %s", SDL_GetError());
        return false;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        LOG_ERROR("Cannot make the OpenGL context current: %s", SDL_GetError());
        return false;
    }
    if (ContextVersion() < 43) {
        LOG_ERROR("OpenGL 4.3 is not available");
        return false;
    }

    SDL_GL_SetSwapInterval(1);  // vsync where the driver allows it; unsupported under Xvfb
    if (windowMode == WindowMode::FullScreen) SDL_ShowCursor(SDL_DISABLE);
    SDL_AddEventWatch(&SdlWindow::WatchEvent, this);
    watching = true;
    if (windowMode == WindowMode::Headless)
        LOG_INFO("Window open: %d x %d, hidden, on the %s video driver", widthPx, heightPx,
                 driver ? driver : "default");
    else LOG_INFO("Window open: %d x %d", widthPx, heightPx);
    return true;
}

bool SdlWindow::OpenWindowed(int width, int height) {
    windowedWidthPx = width;
    windowedHeightPx = height;
    return Open(WindowMode::Windowed);
}

void SdlWindow::ChooseHeadlessDriver() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool haveDisplay = (display && *display) || (wayland && *wayland);
    // The offscreen driver makes its context through EGL, without any display server.
    if (!haveDisplay) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
}

int SdlWindow::ContextVersion() {
    // Asked through SDL so that the platform needs no OpenGL loader of its own.
    using GetString = const unsigned char* (*)(unsigned name);
    constexpr unsigned GlVersion = 0x1F02;
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(GlVersion) : nullptr;
    int major = 0, minor = 0;
    if (!text || std::sscanf(reinterpret_cast<const char*>(text), "%d.%d", &major, &minor) != 2)
        return 0;
    return major * 10 + minor;
}

int SdlWindow::WatchEvent(void* target, SDL_Event* event) {
    // Sees every event as SDL queues it, so a press counts even while the
    // one-event-per-frame pump lags behind the queue.
    if (event->type == SDL_KEYDOWN && event->key.keysym.scancode == SDL_SCANCODE_ESCAPE)
        static_cast<SdlWindow*>(target)->escapePressed = true;
    return 1;
}

void SdlWindow::PumpMessage() {
    SDL_Event event;
    if (!SDL_PollEvent(&event)) return;
    if (event.type == SDL_QUIT) running = false;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
        running = false;
}

bool SdlWindow::TakeEscape() {
    bool downNow = SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_ESCAPE] != 0;
    bool pressed = escapePressed || downNow;
    escapePressed = false;
    return pressed;
}

void SdlWindow::Present() {
    if (window) SDL_GL_SwapWindow(window);
}

bool SdlWindow::SignalReceived() const { return TerminationSignals::Received(); }
