#pragma once
// The preview's window: a resizable window with the player's OpenGL context,
// whose events the preview reads all at once each frame. Key presses become PreviewKey
// commands, size changes are reported, and every event is offered to the
// overlay first. A loop with nothing to draw can sleep in it until the next
// event, and any thread can wake it. It knows nothing of playback; the title
// is set from outside.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatformWindow.h"
#include "platform/PreviewKey.h"
#include "platform/SdlWindow.h"

class ImGuiLayer;
union SDL_Event;

class SdlPreviewWindow : public PlatformWindow {
public:
    static constexpr uint32_t NoTimeout = UINT32_MAX;

    SdlPreviewWindow() : window(&ownWindow) {}
    // On a window opened elsewhere (it must outlive this one); Open is not called then.
    explicit SdlPreviewWindow(SdlWindow& opened) : window(&opened) {}

    // False (logged) when there is no X display, no window or no OpenGL 4.3.
    bool Open(int widthPx, int heightPx);

    // Handles at most one waiting event, as the player's window does; closing
    // the window clears IsRunning.
    void PumpMessage() override;
    // Handles every waiting event: the preview's frames can be slow, and the
    // overlay and the keys must not lag behind the queue.
    void PumpMessages();
    // Sleeps until an event arrives or timeoutMs passes (NoTimeout: until an
    // event), then reads every waiting event as PumpMessages does.
    void WaitForEvent(uint32_t timeoutMs);
    // Safe on any thread: a waiting WaitForEvent returns early (and a later
    // one at once). It changes nothing by itself: the caller knows why it woke.
    void Wake();
    // True when an event read since the last call could change the picture
    // or the overlay: a key press, the mouse over the window, a size change,
    // an exposure.
    bool TakeChanged();
    // True when Escape was pressed since the last call (it is also a Quit key).
    bool TakeEscape() override;
    bool IsRunning() const override { return running; }
    void Present() override { window->Present(); }

    // Commands from the keys pressed since the last call, in order.
    std::vector<PreviewKey> TakeKeys();
    // The files dropped on the window since the last call, in order.
    std::vector<std::string> TakeDroppedFiles();
    // The drawable size in pixels now.
    int WidthPx() const;
    int HeightPx() const;
    void SetTitle(const std::string& title);

    // Events go to the overlay before they become commands; null for none.
    void SetOverlay(ImGuiLayer* layer) { overlay = layer; }
    SdlWindow& Window() { return *window; }

private:
    void Handle(const SDL_Event& event);

    SdlWindow ownWindow;
    SdlWindow* window;  // ownWindow, or the one given
    ImGuiLayer* overlay = nullptr;
    std::vector<PreviewKey> keys;
    std::vector<std::string> dropped;
    bool changed = false;
    bool running = true;
    bool escapePressed = false;
    std::string title;
};
