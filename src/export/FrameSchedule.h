#pragma once
// The times of an export's frames, independent of the wall clock: frame i is
// at i / fps seconds, that is i / fps × BPM / 60 beats, and the frames run from
// 0 until the time passes the movie's length (a time equal to it is still
// rendered, as the player does).
#include <cstdint>

class FrameSchedule {
public:
    // Refuses no value; Check says whether they make a finite schedule.
    FrameSchedule(int framesPerSecond, float beatsPerMinute, float lengthInBeats);

    // False (logged) for a tempo that is not positive and finite, a length that
    // is not finite, or more than MaxFrameCount frames.
    bool Check() const;

    double TimeInSeconds(int64_t frame) const;
    float TimeInBeats(int64_t frame) const;
    // Frames whose time is not past the length; 0 when the schedule is not valid.
    int64_t FrameCount() const { return frameCount; }
    int FramesPerSecond() const { return framesPerSecond; }
    // The video's duration: FrameCount frames of 1 / fps seconds each.
    double DurationInSeconds() const;

    static constexpr int64_t MaxFrameCount = 100000000;  // about 19 days at 60 fps

private:
    int64_t CountFrames() const;

    int framesPerSecond;
    float beatsPerMinute;
    float lengthInBeats;
    int64_t frameCount = 0;
};
