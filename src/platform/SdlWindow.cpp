#include "platform/SdlWindow.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "system/Logger.h"

SdlWindow::~SdlWindow() {
    if (watching) SDL_DelEventWatch(&SdlWindow::WatchEvent, this);
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::Open(WindowMode windowMode) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LOG_ERROR("Cannot open the display: %s", SDL_GetError());
        return false;
    }
    videoStarted = true;
    // Without DISPLAY SDL picks its offscreen driver, which the player does not use.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || strcmp(driver, "x11") != 0) {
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

    Uint32 flags = SDL_WINDOW_OPENGL | (windowMode == WindowMode::Hidden
                                            ? SDL_WINDOW_HIDDEN
                                            : SDL_WINDOW_FULLSCREEN_DESKTOP);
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
    LOG_INFO("Window open: %d x %d", widthPx, heightPx);
    return true;
}

bool SdlWindow::OpenWindowed(int width, int height) {
    windowedWidthPx = width;
    windowedHeightPx = height;
    return Open(WindowMode::Windowed);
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
