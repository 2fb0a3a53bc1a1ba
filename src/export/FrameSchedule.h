#pragma once
// The times of an export's frames, independent of the wall clock: frame i is
// at i / fps seconds, that is i / fps × BPM / 60 beats, and the frames run from
// 0 until the time passes the movie's length (a time equal to it is still
// rendered, as the player does).
#include <cstdint>
#include <optional>

// Frames first to end - 1 of a schedule, numbered as in the whole movie, so
// parts exported separately form one sequence.
struct FrameRange {
    int64_t first = 0;
    int64_t end = 0;  // one past the last frame
    int64_t Count() const { return end > first ? end - first : 0; }
};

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

    FrameRange AllFrames() const { return FrameRange{0, frameCount}; }
    // The frames of the movie whose time t in beats has fromBeat <= t < toBeat,
    // each bound only where given: a range ending at beat B and one starting at
    // B share no frame and miss none. Empty when no frame lies in between.
    FrameRange Range(std::optional<float> fromBeat, std::optional<float> toBeat) const;
    // The first frame whose time in beats is beat or later (of an unbounded schedule).
    int64_t FirstFrameFrom(float beat) const;

    static constexpr int64_t MaxFrameCount = 100000000;  // about 19 days at 60 fps

private:
    int64_t CountFrames() const;

    int framesPerSecond;
    float beatsPerMinute;
    float lengthInBeats;
    int64_t frameCount = 0;
};
