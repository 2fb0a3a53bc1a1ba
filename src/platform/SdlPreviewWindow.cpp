#include "platform/SdlPreviewWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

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
    {SDLK_F5, false, false, PreviewKey::Reload},
    {SDLK_ESCAPE, false, false, PreviewKey::Quit},
};

}  // namespace

bool SdlPreviewWindow::Open(int widthPx, int heightPx) {
    return window.OpenWindowed(widthPx, heightPx);
}

void SdlPreviewWindow::PumpMessage() {
    SDL_Event event;
    if (SDL_PollEvent(&event)) Handle(event);
}

void SdlPreviewWindow::PumpMessages() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
}

void SdlPreviewWindow::Handle(const SDL_Event& event) {
    if (overlay) overlay->ProcessEvent(&event);
    if (event.type == SDL_QUIT) running = false;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
        running = false;
    if (event.type != SDL_KEYDOWN) return;
    bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
    bool ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
    for (const KeyRow& row : KeyTable) {
        if (row.key != event.key.keysym.sym || (row.shift && !shift) || (row.ctrl && !ctrl))
            continue;
        keys.push_back(row.command);
        if (row.command == PreviewKey::Quit) escapePressed = true;
        break;
    }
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
    if (window.Handle()) SDL_GL_GetDrawableSize(window.Handle(), &width, &height);
    return width;
}

int SdlPreviewWindow::HeightPx() const {
    int width = 0, height = 0;
    if (window.Handle()) SDL_GL_GetDrawableSize(window.Handle(), &width, &height);
    return height;
}

void SdlPreviewWindow::SetTitle(const std::string& text) {
    // Setting the same title each frame would make the X server busy for nothing.
    if (text == title || !window.Handle()) return;
    title = text;
    SDL_SetWindowTitle(window.Handle(), title.c_str());
    // SDL converts the title through the process's locale, which is "C" here:
    // a character beyond Latin-1 (the loop's dash) leaves _NET_WM_NAME, the
    // name window managers show, at its old value. Set it as UTF-8 directly.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window.Handle(), &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, info.info.x11.window, name, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XFlush(display);
}
