#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "export/FrameSchedule.h"
#include "support/LogCapture.h"

namespace {

struct TimeCase {
    int framesPerSecond;
    float beatsPerMinute;
    int64_t frame;
    double seconds;
    float beats;
};

// Frame i at i / fps seconds, seconds × BPM / 60 beats.
const TimeCase TimeCases[] = {
    {60, 120.0f, 0, 0.0, 0.0f},
    {60, 120.0f, 1, 1.0 / 60.0, 1.0f / 30.0f},
    {60, 120.0f, 90, 1.5, 3.0f},
    {30, 135.0f, 30, 1.0, 2.25f},
    {24, 140.0f, 48, 2.0, 140.0f / 30.0f},
    {1000, 60.0f, 1, 0.001, 0.001f},
    // Far into a long movie the time is still the exact one, rounded once.
    {60, 120.0f, 3959, 3959.0 / 60.0, static_cast<float>(3959.0 / 30.0)},
};

class FrameTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(FrameTimes, FollowTheFormula) {
    const TimeCase& c = GetParam();
    FrameSchedule schedule(c.framesPerSecond, c.beatsPerMinute, 1000.0f);
    EXPECT_DOUBLE_EQ(schedule.TimeInSeconds(c.frame), c.seconds);
    EXPECT_FLOAT_EQ(schedule.TimeInBeats(c.frame), c.beats);
}

INSTANTIATE_TEST_SUITE_P(FrameSchedule, FrameTimes, ::testing::ValuesIn(TimeCases));

struct CountCase {
    int framesPerSecond;
    float beatsPerMinute;
    float lengthInBeats;
    int64_t frames;
};

const CountCase CountCases[] = {
    // 4 beats at 120 BPM are 2 s: frames 0 to 120, the last exactly at the end.
    {60, 120.0f, 4.0f, 121},
    // Just short of the next frame's time.
    {60, 120.0f, 4.03f, 121},
    {60, 120.0f, 4.034f, 122},
    // A movie of length 0 still shows its frame at time 0, as the player does.
    {60, 120.0f, 0.0f, 1},
    {25, 135.0f, 1.0f, 12},
    // The bundled production's shape: 132 beats at 120 BPM, 66 s.
    {60, 120.0f, 132.0f, 3961},
    {30, 120.0f, 132.0f, 1981},
};

class FrameCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(FrameCounts, RunUntilTheTimePassesTheLength) {
    const CountCase& c = GetParam();
    FrameSchedule schedule(c.framesPerSecond, c.beatsPerMinute, c.lengthInBeats);
    ASSERT_TRUE(schedule.Check());
    ASSERT_EQ(schedule.FrameCount(), c.frames);
    EXPECT_LE(schedule.TimeInBeats(c.frames - 1), c.lengthInBeats);
    EXPECT_GT(schedule.TimeInBeats(c.frames), c.lengthInBeats);
    EXPECT_DOUBLE_EQ(schedule.DurationInSeconds(),
                     static_cast<double>(c.frames) / c.framesPerSecond);
}

INSTANTIATE_TEST_SUITE_P(FrameSchedule, FrameCounts, ::testing::ValuesIn(CountCases));

// Counting must agree with the frame times at every length, not only round ones.
TEST(FrameSchedule, CountAgreesWithTheTimesOverManyLengths) {
    for (float length = 0.0f; length < 20.0f; length += 0.0137f) {
        FrameSchedule schedule(60, 133.0f, length);
        int64_t count = schedule.FrameCount();
        ASSERT_GE(count, 1);
        EXPECT_LE(schedule.TimeInBeats(count - 1), length) << length;
        EXPECT_GT(schedule.TimeInBeats(count), length) << length;
    }
}

struct RangeCase {
    const char* name;
    std::optional<float> fromBeat, toBeat;
    int64_t first, end;
};

// 4 beats at 120 BPM and 10 fps: frames 0 to 20, frame i at beat i / 5.
const RangeCase RangeCases[] = {
    {"Whole", std::nullopt, std::nullopt, 0, 21}, {"StartIsInclusive", 1.0f, std::nullopt, 5, 21},
    {"EndIsExclusive", std::nullopt, 1.0f, 0, 5}, {"BetweenFrames", 1.1f, 2.1f, 6, 11},
    {"ToTheLastFrame", 3.0f, 4.0f, 15, 20},       {"PastTheEnd", 3.0f, 50.0f, 15, 21},
    {"BeforeTheStart", -3.0f, 0.1f, 0, 1},        {"NoFrameInBetween", 1.05f, 1.1f, 6, 6},
    {"AfterTheMovie", 5.0f, 6.0f, 21, 21},
};

class FrameRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FrameRanges, HoldTheFramesFromTheStartUpToButNotAtTheEnd) {
    const RangeCase& c = GetParam();
    FrameSchedule schedule(10, 120.0f, 4.0f);
    ASSERT_EQ(schedule.FrameCount(), 21);
    FrameRange range = schedule.Range(c.fromBeat, c.toBeat);
    EXPECT_EQ(range.first, c.first);
    EXPECT_EQ(range.end, c.end);
    EXPECT_EQ(range.Count(), c.end - c.first);
}

INSTANTIATE_TEST_SUITE_P(FrameSchedule, FrameRanges, ::testing::ValuesIn(RangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Parts split at any beats join to the whole movie, each frame exactly once,
// even where a boundary falls on a frame's rounded time.
TEST(FrameSchedule, PartsSplitAtAnyBeatsJoinWithoutGapOrOverlap) {
    FrameSchedule schedule(60, 133.0f, 132.0f);
    for (float step : {0.37f, 1.0f, 2.2166667f, 16.0f}) {
        int64_t next = 0;
        std::optional<float> from;
        for (float to = step; from.value_or(0.0f) <= 132.0f; to += step) {
            FrameRange part = schedule.Range(from, to);
            EXPECT_EQ(part.first, next) << "step " << step << ", to " << to;
            for (int64_t frame = part.first; frame < part.end; ++frame) {
                EXPECT_GE(schedule.TimeInBeats(frame), from.value_or(0.0f));
                EXPECT_LT(schedule.TimeInBeats(frame), to);
            }
            next = part.end;
            from = to;
        }
        EXPECT_EQ(next, schedule.FrameCount()) << "step " << step;
    }
}

struct InvalidCase {
    int framesPerSecond;
    float beatsPerMinute;
    float lengthInBeats;
    const char* message;
};

const InvalidCase InvalidCases[] = {
    {60, 0.0f, 4.0f, "Invalid tempo: 0 BPM; it must be a positive number"},
    {60, -120.0f, 4.0f, "Invalid tempo: -120 BPM"},
    {60, NAN, 4.0f, "Invalid tempo: nan BPM"},
    {60, INFINITY, 4.0f, "Invalid tempo: inf BPM"},
    {60, 120.0f, INFINITY, "Invalid movie length: inf beats"},
    {60, 120.0f, NAN, "Invalid movie length: nan beats"},
    {0, 120.0f, 4.0f, "Invalid frame rate: 0 frames per second"},
    {1000, 1.0f, 3e30f, "Too many frames"},
};

class InvalidSchedules : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidSchedules, AreRefusedWithAMessage) {
    const InvalidCase& c = GetParam();
    LogCapture log;
    FrameSchedule schedule(c.framesPerSecond, c.beatsPerMinute, c.lengthInBeats);
    EXPECT_FALSE(schedule.Check());
    EXPECT_TRUE(log.Contains(c.message)) << (log.Messages().empty() ? "" : log.Messages()[0].text);
}

INSTANTIATE_TEST_SUITE_P(FrameSchedule, InvalidSchedules, ::testing::ValuesIn(InvalidCases));

}  // namespace
