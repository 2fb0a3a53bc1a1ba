#pragma once
// The preview's window: a resizable window with the player's OpenGL context,
// whose events the preview reads all at once each frame. Key presses become PreviewKey
// commands, size changes are reported, and every event is offered to the
// overlay first. It knows nothing of playback; the title is set from outside.
#include <string>
#include <vector>

#include "platform/PlatformWindow.h"
#include "platform/PreviewKey.h"
#include "platform/SdlWindow.h"

class ImGuiLayer;
union SDL_Event;

class SdlPreviewWindow : public PlatformWindow {
public:
    // False (logged) when there is no X display, no window or no OpenGL 4.3.
    bool Open(int widthPx, int heightPx);

    // Handles at most one waiting event, as the player's window does; closing
    // the window clears IsRunning.
    void PumpMessage() override;
    // Handles every waiting event: the preview's frames can be slow, and the
    // overlay and the keys must not lag behind the queue.
    void PumpMessages();
    // True when Escape was pressed since the last call (it is also a Quit key).
    bool TakeEscape() override;
    bool IsRunning() const override { return running; }
    void Present() override { window.Present(); }

    // Commands from the keys pressed since the last call, in order.
    std::vector<PreviewKey> TakeKeys();
    // The drawable size in pixels now.
    int WidthPx() const;
    int HeightPx() const;
    void SetTitle(const std::string& title);

    // Events go to the overlay before they become commands; null for none.
    void SetOverlay(ImGuiLayer* layer) { overlay = layer; }
    SdlWindow& Window() { return window; }

private:
    void Handle(const SDL_Event& event);

    SdlWindow window;
    ImGuiLayer* overlay = nullptr;
    std::vector<PreviewKey> keys;
    bool running = true;
    bool escapePressed = false;
    std::string title;
};
