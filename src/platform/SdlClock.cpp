/*
 * Milliseconds since SDL started, wrapping to zero after about 49 days.
 */
#include "platform/SdlClock.h"

#include <SDL.h>

uint32_t SdlClock::NowMs() { return SDL_GetTicks(); }
