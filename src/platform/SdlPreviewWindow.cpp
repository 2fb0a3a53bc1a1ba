#include "platform/SdlPreviewWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/ImGuiLayer.h"

namespace {

struct KeyRow {
    SDL_Keycode key;
    bool shift;  // the command for this key with Shift held
    bool ctrl;   // the command for this key with Ctrl held
    PreviewKey command;
};

// Rows with modifiers come first: the first row that matches wins.
const KeyRow KeyTable[] = {
    {SDLK_z, true, true, PreviewKey::Redo},
    {SDLK_z, false, true, PreviewKey::Undo},
    {SDLK_y, false, true, PreviewKey::Redo},
    {SDLK_s, false, true, PreviewKey::Save},
    {SDLK_LEFT, true, false, PreviewKey::FourBeatsBack},
    {SDLK_RIGHT, true, false, PreviewKey::FourBeatsForward},
    {SDLK_SPACE, false, false, PreviewKey::PauseResume},
    {SDLK_LEFT, false, false, PreviewKey::BeatBack},
    {SDLK_RIGHT, false, false, PreviewKey::BeatForward},
    {SDLK_PAGEUP, false, false, PreviewKey::PreviousClip},
    {SDLK_PAGEDOWN, false, false, PreviewKey::NextClip},
    {SDLK_HOME, false, false, PreviewKey::Home},
    {SDLK_i, false, false, PreviewKey::LoopStart},
    {SDLK_o, false, false, PreviewKey::LoopEnd},
    {SDLK_l, false, false, PreviewKey::LoopToggle},
    {SDLK_TAB, false, false, PreviewKey::ToggleOverlay},
    {SDLK_F3, false, false, PreviewKey::ToggleProfiler},
    {SDLK_F5, false, false, PreviewKey::Reload},
    {SDLK_ESCAPE, false, false, PreviewKey::Quit},
};

// What can change the picture or the overlay: keys act on a press, the
// overlay follows the mouse (hover, click, drag, wheel), and a window shown,
// exposed, resized or entered needs drawing again. A key's release, a moved
// or hidden window change nothing that shows.
const uint32_t ChangingEvents[] = {SDL_KEYDOWN, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN,
                                   SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL};
const uint8_t ChangingWindowEvents[] = {SDL_WINDOWEVENT_SHOWN,        SDL_WINDOWEVENT_EXPOSED,
                                        SDL_WINDOWEVENT_RESIZED,      SDL_WINDOWEVENT_SIZE_CHANGED,
                                        SDL_WINDOWEVENT_MAXIMIZED,    SDL_WINDOWEVENT_RESTORED,
                                        SDL_WINDOWEVENT_ENTER,        SDL_WINDOWEVENT_LEAVE,
                                        SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST};

// The event type Wake posts, one for the process.
uint32_t WakeEventType() {
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

bool Changes(const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT)
        return std::find(std::begin(ChangingWindowEvents), std::end(ChangingWindowEvents),
                         event.window.event) != std::end(ChangingWindowEvents);
    return std::find(std::begin(ChangingEvents), std::end(ChangingEvents), event.type) !=
           std::end(ChangingEvents);
}

}  // namespace

bool SdlPreviewWindow::Open(int widthPx, int heightPx) {
    return window->OpenWindowed(widthPx, heightPx);
}

void SdlPreviewWindow::Handle(const SDL_Event& event) {
    if (overlay) overlay->ProcessEvent(&event);
    if (Changes(event)) changed = true;
    if (event.type == SDL_QUIT) running = false;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
        running = false;
    if (event.type == SDL_DROPFILE && event.drop.file) {
        dropped.emplace_back(event.drop.file);
        SDL_free(event.drop.file);
        changed = true;
    }
    if (event.type != SDL_KEYDOWN) return;
    bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
    bool ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
    for (const KeyRow& row : KeyTable) {
        // Ctrl with a key of no Ctrl row is the overlay's (Ctrl+L lays out the graph).
        if (row.key != event.key.keysym.sym || (row.shift && !shift) || row.ctrl != ctrl) continue;
        keys.push_back(row.command);
        if (row.command == PreviewKey::Quit) escapePressed = true;
        break;
    }
}

std::vector<std::string> SdlPreviewWindow::TakeDroppedFiles() {
    std::vector<std::string> files;
    files.swap(dropped);
    return files;
}

void SdlPreviewWindow::PumpMessage() {
    SDL_Event event;
    if (SDL_PollEvent(&event)) Handle(event);
}

void SdlPreviewWindow::PumpMessages() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
}

void SdlPreviewWindow::WaitForEvent(uint32_t timeoutMs) {
    // SDL sleeps on the display connection; a Wake from another thread or a
    // signal ends the sleep early.
    int timeout = timeoutMs >= static_cast<uint32_t>(INT32_MAX) ? -1 : static_cast<int>(timeoutMs);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout)) Handle(event);
    PumpMessages();
}

void SdlPreviewWindow::Wake() {
    if (WakeEventType() == static_cast<uint32_t>(-1)) return;  // SDL had no event type left
    SDL_Event event{};
    event.type = WakeEventType();
    SDL_PushEvent(&event);
}

bool SdlPreviewWindow::TakeChanged() {
    bool was = changed;
    changed = false;
    return was;
}

bool SdlPreviewWindow::TakeEscape() {
    bool pressed = escapePressed;
    escapePressed = false;
    return pressed;
}

std::vector<PreviewKey> SdlPreviewWindow::TakeKeys() {
    std::vector<PreviewKey> taken;
    taken.swap(keys);
    return taken;
}

int SdlPreviewWindow::WidthPx() const {
    int width = 0, height = 0;
    if (window->Handle()) SDL_GL_GetDrawableSize(window->Handle(), &width, &height);
    return width;
}

int SdlPreviewWindow::HeightPx() const {
    int width = 0, height = 0;
    if (window->Handle()) SDL_GL_GetDrawableSize(window->Handle(), &width, &height);
    return height;
}

void SdlPreviewWindow::SetTitle(const std::string& text) {
    // Setting the same title each frame would make the X server busy for nothing.
    if (text == title || !window->Handle()) return;
    title = text;
    SDL_SetWindowTitle(window->Handle(), title.c_str());
    // SDL converts the title through the process's locale, which is "C" here:
    // a character beyond Latin-1 (the loop's dash) leaves _NET_WM_NAME, the
    // name window managers show, at its old value. Set it as UTF-8 directly.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window->Handle(), &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, info.info.x11.window, name, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XFlush(display);
}
