/*
 * Fills in zeroed SDL events by hand and puts them in SDL's own queue, where the program's next
 * poll finds them like real input. SDL copies an event when queueing it, so the local variables
 * may go at once.
 */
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

void PushKey(const char* name, bool pressed) {
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = SDL_GetKeyFromName(name);
    // Derived from the key through the current keyboard layout, so that both fields describe the
    // same key.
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

// Both events carry the new size in data1 and data2, with the size change queued ahead of the
// resize. The window ID stays 0 from the zeroed events.
void PushWindowResized(int widthPx, int heightPx) {
    SDL_Event events[2] = {};
    const SDL_WindowEventID ids[2] = {SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_RESIZED};
    for (int i = 0; i < 2; ++i) {
        events[i].type = SDL_WINDOWEVENT;
        events[i].window.event = static_cast<Uint8>(ids[i]);
        events[i].window.data1 = widthPx;
        events[i].window.data2 = heightPx;
    }
    // Queued together, as SDL queues them from one resize of the window.
    SDL_PeepEvents(events, 2, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace SdlEvents
