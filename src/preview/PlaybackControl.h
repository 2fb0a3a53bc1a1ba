#pragma once
// The preview's transport: where playback stands in beats, whether it runs,
// the loop region, and what each key does to them. The time runs from a
// millisecond clock anchored at the last seek or resume, so it never drifts
// from the music, which is restarted at the same moment on every seek and
// resume. It draws nothing and reads no keyboard; every change logs one Info
// line and is reflected in Title.
#include <cstdint>
#include <string>
#include <vector>

#include "preview/MusicTransport.h"
#include "platform/PreviewKey.h"

struct LoopRegion {
    float startInBeats = 0.0f;
    float endInBeats = 0.0f;
    bool enabled = false;
    // The loop wraps playback only when it is on and not empty.
    bool Active() const { return enabled && endInBeats > startInBeats; }
};

class PlaybackControl {
public:
    // Clip starts may come in any order; they are sorted here.
    PlaybackControl(MusicTransport& music, float beatsPerMinute, float lengthInBeats,
                    std::vector<float> clipStarts);

    // Starts playing at beat (clamped to the movie) at the clock reading nowMs.
    void Start(float beat, uint32_t nowMs);
    // Moves the time to the clock reading nowMs: wraps at the loop's end, and
    // pauses at the end of the movie.
    void Update(uint32_t nowMs);
    // Applies a transport key; the keys the transport does not own do nothing.
    void Handle(PreviewKey key);

    void SeekTo(float beat);  // clamped to [0, length]
    // A loop from start to end (start < end, both within the movie), turned on.
    void SetLoop(float startInBeats, float endInBeats);
    void ClearLoop();
    void Pause();
    void Resume();

    // A reloaded production: same beat (clamped), same pause state; the clock
    // is re-read at nowMs (a reload can take long) and the music restarts from
    // that beat when playing.
    void ChangeProduction(float beatsPerMinute, float lengthInBeats, std::vector<float> clipStarts,
                          uint32_t nowMs);
    // The music was reloaded: start it again at the current moment.
    void RestartMusic();

    float TimeInBeats() const { return timeInBeats; }
    float LengthInBeats() const { return lengthInBeats; }
    float BeatsPerMinute() const { return beatsPerMinute; }
    bool Paused() const { return paused; }
    const LoopRegion& Loop() const { return loop; }
    const std::vector<float>& ClipStarts() const { return clipStarts; }

    // "Cadence preview · beat 12.50 / 128.00 · playing", with "paused" and
    // "· loop 8.00–16.00" as they apply (UTF-8).
    std::string Title() const;

private:
    double SecondsAt(float beat) const;
    void SetTime(float beat);  // re-anchors the clock at the last reading
    void LogLoop() const;

    MusicTransport& music;
    float beatsPerMinute;
    float lengthInBeats;
    std::vector<float> clipStarts;  // ascending
    float timeInBeats = 0.0f;
    float anchorInBeats = 0.0f;  // the time at anchorMs
    uint32_t anchorMs = 0;
    uint32_t lastNowMs = 0;
    bool paused = true;
    LoopRegion loop;
};
