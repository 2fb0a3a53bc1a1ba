#include "support/SdlEvents.h"

#include <SDL.h>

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

}  // namespace SdlEvents
