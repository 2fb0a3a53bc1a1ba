#pragma once
// Time in beats since the music started, taken from the millisecond clock and
// the tempo (never from the audio position). Elapsed time is an unsigned 32-bit
// difference, so a wrap of the counter during the run changes nothing.
#include <cstdint>

class BeatClock {
public:
    BeatClock(float beatsPerMinute, uint32_t startMs);

    // float(now - start) * bps / 1000, in 32-bit floats and in this order.
    float TimeInBeats(uint32_t nowMs) const;
    float BeatsPerSecond() const { return beatsPerSecond; }

private:
    float beatsPerSecond;
    uint32_t startMs;
};
