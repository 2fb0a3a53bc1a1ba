#include "support/SdlEvents.h"

#include <SDL.h>

#include <initializer_list>

namespace SdlEvents {

static void Push(SDL_Event& event) { SDL_PushEvent(&event); }

void PushKeyDown(bool escape) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = escape ? SDL_SCANCODE_ESCAPE : SDL_SCANCODE_A;
    event.key.keysym.sym = escape ? SDLK_ESCAPE : SDLK_a;
    Push(event);
}

void PushKey(const char* name, bool pressed) {
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = SDL_GetKeyFromName(name);
    event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
    Push(event);
}

void PushMouseMotion() {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = 1;
    Push(event);
}

void PushWindowClose() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(event);
}

void PushWindowResized(int widthPx, int heightPx) {
    for (SDL_WindowEventID id : {SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_RESIZED}) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = static_cast<Uint8>(id);
        event.window.data1 = widthPx;
        event.window.data2 = heightPx;
        Push(event);
    }
}

}  // namespace SdlEvents
