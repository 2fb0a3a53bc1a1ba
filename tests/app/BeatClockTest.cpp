/*
 * Checks the conversion from millisecond readings to beats against a table of exact floats, with
 * one BeatClock built per row from its tempo and start, and checks the tempo-to-beats-per-second
 * step alone.
 */
#include "app/BeatClock.h"

#include <gtest/gtest.h>

namespace {

struct BeatCase {
    const char* what;
    float beatsPerMinute;
    uint32_t startMs;
    // May be below startMs: from 4294966796 to 1000 there are 500 ms up to the wrap and 1000 after
    // it, so 1500 ms and 3 beats at 120 BPM.
    uint32_t nowMs;
    float expectedBeats;
};

// Expected values are the exact 32-bit results of float(elapsed) * (bpm / 60) / 1000.
const BeatCase BeatCases[] = {
    {"120 BPM after 1500 ms", 120.0f, 0, 1500, 3.0f},
    {"default 135 BPM after 1000 ms", 135.0f, 0, 1000, 2.25f},
    {"start is subtracted", 120.0f, 70000, 71500, 3.0f},
    {"counter wrapped since the start", 120.0f, 4294966796u, 1000, 3.0f},
    {"no time yet", 135.0f, 123456, 123456, 0.0f},
    // Multiplying before dividing gives a different float than the other order.
    {"multiply by bps, then divide by 1000", 137.0f, 0, 1000003, 2283.34033f},
    {"bps is a float division", 133.0f, 0, 3333, 7.38814974f},
};

class BeatClockTimes : public ::testing::TestWithParam<BeatCase> {};

TEST_P(BeatClockTimes, GiveExactBeats) {
    const BeatCase& c = GetParam();
    BeatClock clock(c.beatsPerMinute, c.startMs);
    EXPECT_EQ(clock.TimeInBeats(c.nowMs), c.expectedBeats) << c.what;
}

INSTANTIATE_TEST_SUITE_P(BeatClock, BeatClockTimes, ::testing::ValuesIn(BeatCases));

TEST(BeatClock, BeatsPerSecondIsTempoOverSixty) {
    EXPECT_EQ(BeatClock(135.0f, 0).BeatsPerSecond(), 2.25f);
}

}  // namespace
