#pragma once
// The player's frame loop: one window event, Escape, the time in beats, the end
// of the movie, the render (the time listeners, then the movie) and the
// present, in this order, without pacing. It ends on Escape, when the window closes (after the current
// frame), on a termination signal (after the current frame) or on the first
// frame whose time is past the movie's length.
#include <cstdint>

#include "app/BeatClock.h"
#include "app/FrameRenderer.h"
#include "platform/Clock.h"
#include "platform/PlatformWindow.h"

enum class LoopEnd { Escape, WindowClosed, MovieEnded, Signal };

struct FrameLoopResult {
    LoopEnd end;
    uint32_t framesRendered;
};

FrameLoopResult RunFrameLoop(PlatformWindow& window, Clock& clock, const BeatClock& beatClock,
                             float lengthInBeats, FrameRenderer& renderer);

// "Escape", "window closed", "end of movie" or "signal", for the log.
const char* LoopEndName(LoopEnd end);
