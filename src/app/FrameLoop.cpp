/*
 * Drives playback frame by frame and returns why it ended with the number of frames presented.
 * Each pass checks Escape, then the time against the length, and only then draws, so a frame that
 * ends the loop by either check is not counted.
 */
#include "app/FrameLoop.h"

#include <cstddef>

// Indexed by the value of LoopEnd, so the order must follow the enum; the assertion below catches
// a wrong count but not a wrong order.
static const char* const LoopEndNames[] = {"Escape", "window closed", "end of movie", "signal"};
static_assert(sizeof(LoopEndNames) / sizeof(LoopEndNames[0]) ==
                  static_cast<size_t>(LoopEnd::Signal) + 1,
              "one name per way the loop ends");

const char* LoopEndName(LoopEnd end) { return LoopEndNames[static_cast<int>(end)]; }

FrameLoopResult RunFrameLoop(PlatformWindow& window, Clock& clock, const BeatClock& beatClock,
                             float lengthInBeats, FrameRenderer& renderer) {
    FrameLoopResult result{LoopEnd::WindowClosed, 0};
    while (window.IsRunning()) {
        window.PumpMessage();
        // Escape wins over everything else this frame: nothing more runs.
        if (window.TakeEscape()) {
            result.end = LoopEnd::Escape;
            return result;
        }
        float timeInBeats = beatClock.TimeInBeats(clock.NowMs());
        // A time equal to the length is still drawn.
        if (timeInBeats > lengthInBeats) {
            result.end = LoopEnd::MovieEnded;
            return result;
        }
        renderer.RenderFrame(timeInBeats);
        window.Present();
        ++result.framesRendered;
    }
    // The result starts as WindowClosed, and a signal replaces it only here, after the loop
    // condition failed; Escape and the movie's end have already returned.
    if (window.SignalReceived()) result.end = LoopEnd::Signal;
    return result;
}
