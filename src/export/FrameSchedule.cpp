/*
 * Turns a frame rate, a tempo and a length in beats into a fixed number of frames, and maps
 * between frame numbers and times. The count is worked out once, on construction, and the duration
 * and ranges build on it. Counting and searching both compare the rounded times from TimeInBeats,
 * so a frame is placed by the same beat it is rendered at. The conversions divide by the frame
 * rate, so their results mean something only once Check has passed.
 */
#include "export/FrameSchedule.h"

#include <algorithm>
#include <cmath>

#include "system/Logger.h"

FrameSchedule::FrameSchedule(int framesPerSecond, float beatsPerMinute, float lengthInBeats)
    : framesPerSecond(framesPerSecond),
      beatsPerMinute(beatsPerMinute),
      lengthInBeats(lengthInBeats) {
    frameCount = CountFrames();
}

bool FrameSchedule::Check() const {
    if (framesPerSecond <= 0) {
        LOG_ERROR("Invalid frame rate: %d frames per second", framesPerSecond);
        return false;
    }
    if (!std::isfinite(beatsPerMinute) || beatsPerMinute <= 0.0f) {
        LOG_ERROR("Invalid tempo: %g BPM; it must be a positive number", beatsPerMinute);
        return false;
    }
    // A negative length passes: it makes a schedule of 0 frames.
    if (!std::isfinite(lengthInBeats)) {
        LOG_ERROR("Invalid movie length: %g beats", lengthInBeats);
        return false;
    }
    if (frameCount > MaxFrameCount) {
        LOG_ERROR("Too many frames: a movie of %g beats at %g BPM and %d frames per second",
                  lengthInBeats, beatsPerMinute, framesPerSecond);
        return false;
    }
    return true;
}

double FrameSchedule::TimeInSeconds(int64_t frame) const {
    return static_cast<double>(frame) / framesPerSecond;
}

float FrameSchedule::TimeInBeats(int64_t frame) const {
    // Exact in double, then rounded once to the player's 32-bit beat time.
    return static_cast<float>(TimeInSeconds(frame) * beatsPerMinute / 60.0);
}

double FrameSchedule::DurationInSeconds() const { return TimeInSeconds(frameCount); }

int64_t FrameSchedule::CountFrames() const {
    if (framesPerSecond <= 0 || !std::isfinite(beatsPerMinute) || beatsPerMinute <= 0.0f ||
        !std::isfinite(lengthInBeats) || lengthInBeats < 0.0f)
        return 0;
    double estimate =
        std::floor(static_cast<double>(lengthInBeats) * 60.0 / beatsPerMinute * framesPerSecond);
    // One more than the limit is enough for Check to refuse it.
    if (estimate > static_cast<double>(MaxFrameCount)) return MaxFrameCount + 1;
    // The estimate is within a frame of the answer; settle it with the rounded times
    // the frames really get.
    int64_t last = static_cast<int64_t>(estimate);
    while (last > 0 && TimeInBeats(last) > lengthInBeats) --last;
    while (TimeInBeats(last + 1) <= lengthInBeats) ++last;
    // Numbering starts at 0, so the count is one more than the last frame. At 120 BPM and 60 fps,
    // 8 beats put frame 240 exactly on the end, which gives 241 frames.
    return last + 1;
}

int64_t FrameSchedule::FirstFrameFrom(float beat) const {
    // Written as a negation so that NaN, like zero or a negative beat, gives frame 0.
    if (framesPerSecond <= 0 || !std::isfinite(beatsPerMinute) || beatsPerMinute <= 0.0f ||
        !(beat > 0.0f))
        return 0;
    double estimate =
        std::ceil(static_cast<double>(beat) * 60.0 / beatsPerMinute * framesPerSecond);
    // Compared as a double, before the cast: an infinite beat would not fit an int64_t.
    if (estimate > static_cast<double>(MaxFrameCount)) return MaxFrameCount + 1;
    // Settled on the rounded times, as the frame count is.
    int64_t frame = static_cast<int64_t>(estimate);
    while (frame > 0 && TimeInBeats(frame - 1) >= beat) --frame;
    while (TimeInBeats(frame) < beat) ++frame;
    return frame;
}

FrameRange FrameSchedule::Range(std::optional<float> fromBeat, std::optional<float> toBeat) const {
    FrameRange range = AllFrames();
    // Both bounds use the same search, so at 120 BPM and 60 fps a range ending at beat 4 has end
    // 120 and one starting there has first 120.
    if (fromBeat) range.first = std::min(FirstFrameFrom(*fromBeat), frameCount);
    if (toBeat) range.end = std::min(FirstFrameFrom(*toBeat), frameCount);
    // Reversed bounds become an empty range.
    if (range.end < range.first) range.end = range.first;
    return range;
}
