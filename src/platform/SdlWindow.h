#pragma once
// The player's window: borderless, full screen at the desktop's current mode,
// with a double-buffered OpenGL 4.3 compatibility context made current on the
// calling thread. It refuses to run without an X display, where SDL would
// quietly fall back to a driver the player is not meant for.
#include <cstdint>

#include "platform/PlatformWindow.h"

struct SDL_Window;
union SDL_Event;

// FullScreen for the player; Hidden for programs that render off-screen and
// only need the context (the export), the same context either way; Windowed
// for the preview: a resizable window of the size given to OpenWindowed, with
// the cursor shown.
enum class WindowMode { FullScreen, Hidden, Windowed };

class SdlWindow : public PlatformWindow {
public:
    SdlWindow() = default;
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // False (logged) when there is no X display, no window or no OpenGL 4.3.
    bool Open(WindowMode mode = WindowMode::FullScreen);
    // Open in WindowMode::Windowed at this first size.
    bool OpenWindowed(int widthPx, int heightPx);

    // The SDL window and its OpenGL context, for code of the platform layer
    // that works on them (the preview's events and overlay); null before Open.
    SDL_Window* Handle() const { return window; }
    void* Context() const { return context; }

    // The desktop size read before the window opened: the render size (the
    // requested size in WindowMode::Windowed).
    float Width() const { return static_cast<float>(widthPx); }
    float Height() const { return static_cast<float>(heightPx); }

    void PumpMessage() override;
    bool TakeEscape() override;
    bool IsRunning() const override { return running; }
    void Present() override;

private:
    // The current context's OpenGL version as major x 10 + minor; 0 when unknown.
    static int ContextVersion();
    static int WatchEvent(void* target, SDL_Event* event);

    SDL_Window* window = nullptr;
    void* context = nullptr;
    bool videoStarted = false;
    bool watching = false;
    bool running = true;
    bool escapePressed = false;  // latched by the event watch, cleared by TakeEscape
    int widthPx = 0;
    int heightPx = 0;
    int windowedWidthPx = 1280;  // the first size in WindowMode::Windowed
    int windowedHeightPx = 720;
};
