#pragma once
// Dear ImGui on the preview's window: its SDL2 platform back-end and its
// OpenGL 3 renderer. This pair of files is the one place outside the GL layer
// that draws with OpenGL, and only through ImGui's own back-end; the GL
// layer's state cache no longer matches the context after Render, so the
// caller resets it. What the overlay shows is built elsewhere with ImGui's
// widget functions between NewFrame and Render.
#include <vector>

union SDL_Event;
class SdlWindow;

// Keys the editor's panels read from ImGui's key state themselves.
enum class OverlayKey {
    F2,
    K,
    Delete,
    F4,
    F,
    L,
    D,
    C,
    V,
    Tab,
    Home,
    Escape,
    Enter,
    Up,
    Down,
    Backspace
};

class ImGuiLayer {
public:
    ImGuiLayer() = default;
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    // False (logged) when a back-end cannot start; the preview runs without overlay.
    bool Start(SdlWindow& window);
    bool Started() const { return started; }
    // Mouse, keyboard and window events for ImGui.
    void ProcessEvent(const SDL_Event* event);
    void NewFrame();
    // Draws the built frame into the window's framebuffer (bound by the caller).
    void Render();
    // True after Render when the frame just drawn is not yet what the next one
    // would show with nothing else changed: ImGui lays a window out from the
    // previous frame's contents, so a window that just appeared, or one that
    // sizes itself to contents that changed, settles one frame later; and a
    // key tapped or a button clicked between two frames is released in the next.
    bool NeedsAnotherFrame() const;

    // Where the back-end records key in ImGui's io.KeysDown, for ImGui::IsKeyPressed.
    static int KeyIndex(OverlayKey key);

private:
    bool started = false;
    // Presses and releases that came between two frames, so that a tap or a
    // click faster than a frame still shows ImGui a press and then a release.
    std::vector<int> keysPressedUnseen;  // scancodes pressed since the last frame
    std::vector<int> keysToRelease;      // tapped: released after the next frame
    std::vector<int> keysReleasing;      // released at the next frame
    bool mousePressUnseen = false;
    bool releaseOwed = false;  // a release waits for the frame after the next one
    bool frameOwed = false;    // the frame just built owes ImGui the next one
};
