/*
 * Turns a millisecond count into beats with a tempo converted once to beats per second.
 */
#include "app/BeatClock.h"

BeatClock::BeatClock(float beatsPerMinute, uint32_t startMs)
    : beatsPerSecond(beatsPerMinute / 60.0f), startMs(startMs) {}

float BeatClock::TimeInBeats(uint32_t nowMs) const {
    // Unsigned subtraction wraps at 2^32: start 4294967000 and now 704 give 1000 ms, which is 2
    // beats at 120 BPM.
    uint32_t elapsedMs = nowMs - startMs;
    float scaled = static_cast<float>(elapsedMs) * beatsPerSecond;
    return scaled / 1000.0f;
}
