// The preview's transport without a window or a sound device: keys, seeks,
// clip jumps, the loop, pausing, and where the music is asked to play from.
#include "preview/PlaybackControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"

namespace {

// Requests go into one list in the order they were made, so a test can check their number, order
// and position together. A pause carries 0.0 seconds, which means no position.
struct MusicCall {
    bool play;       // false: pause
    double seconds;  // for play
};

// Records instead of playing. Positions arrive in seconds while the tests think in beats, so at
// 120 BPM each expected value is the beat divided by two.
class RecordingMusic : public MusicTransport {
public:
    void PlayFrom(double seconds) override { calls.push_back({true, seconds}); }
    void Pause() override { calls.push_back({false, 0.0}); }
    std::vector<MusicCall> calls;
};

// 120 BPM: two beats a second, 500 ms a beat. Clips start at 0, 8, 16 and 24.
class PlaybackControlTest : public ::testing::Test {
protected:
    // The clip starts are deliberately out of order and hold 8 twice, so the clip jump cases also
    // need sorting and duplicates to work: the next clip after 8 is 16, not 8 again.
    PlaybackControlTest() : control(music, 120.0f, 32.0f, {16.0f, 0.0f, 24.0f, 8.0f, 8.0f}) {}

    // Clears the records after starting, so the PlayFrom call and the "Playing from beat" line of
    // the start itself do not count in what a test checks.
    void StartAt(float beat) {
        control.Start(beat, nowMs);
        music.calls.clear();
        log.Clear();
    }
    // No real time passes: the made-up clock jumps by ms and one Update gets its new absolute
    // value. A long wait thus crosses the end of the movie or loop in a single step.
    void Wait(uint32_t ms) {
        nowMs += ms;
        control.Update(nowMs);
    }
    // Handle is given no clock value, so a test that wants time to pass before a key calls Wait
    // first.
    void Press(PreviewKey key) { control.Handle(key); }
    // Keeps messages of level Info and cuts each after the first "]: ", whose three characters
    // explain the + 3. The tests can then compare whole messages without naming the logging
    // function or its line.
    std::vector<std::string> InfoLines() const {
        std::vector<std::string> lines = log.At(Info);
        // The lines carry the logger's "[Class::Function():line]: " prefix.
        for (std::string& line : lines) line = line.substr(line.find("]: ") + 3);
        return lines;
    }

    // Members are built in this order and destroyed in reverse, so music must stay above control,
    // which is constructed with it and calls it later.
    RecordingMusic music;
    LogCapture log;
    PlaybackControl control;
    // Starts away from zero, so time has to be measured from the value given to Start: beat 4 at
    // 5000 ms is beat 7 at 6500 ms.
    uint32_t nowMs = 5000;
};

TEST_F(PlaybackControlTest, StartsPlayingAtTheBeatWithTheMusicAtTheSameMoment) {
    control.Start(4.0f, nowMs);
    EXPECT_FALSE(control.Paused());
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 4.0f);
    ASSERT_EQ(music.calls.size(), 1u);
    EXPECT_TRUE(music.calls[0].play);
    EXPECT_DOUBLE_EQ(music.calls[0].seconds, 2.0);
    EXPECT_EQ(InfoLines(), (std::vector<std::string>{"Playing from beat 4.00"}));
    Wait(1500);
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 7.0f);
}

TEST_F(PlaybackControlTest, PauseHoldsTheTimeAndResumeGoesOnFromIt) {
    StartAt(0.0f);
    Wait(1000);
    Press(PreviewKey::PauseResume);
    EXPECT_TRUE(control.Paused());
    // The clock runs on while paused. If these ten seconds counted after the resume, the time
    // below would be beat 23 instead of 3.
    Wait(10000);
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 2.0f);
    Press(PreviewKey::PauseResume);
    EXPECT_FALSE(control.Paused());
    Wait(500);
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 3.0f);
    ASSERT_EQ(music.calls.size(), 2u);
    EXPECT_FALSE(music.calls[0].play);
    EXPECT_TRUE(music.calls[1].play);
    EXPECT_DOUBLE_EQ(music.calls[1].seconds, 1.0);
    EXPECT_EQ(InfoLines(),
              (std::vector<std::string>{"Paused at beat 2.00", "Playing from beat 2.00"}));
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. Equal from and expected mean that the key must do nothing.
struct SeekCase {
    const char* name;
    float from;
    PreviewKey key;
    float expected;
};

// Adds only the parameter interface, because PlaybackControlTest already derives from Test and
// TestWithParam would bring in a second Test base.
class SeekKeyTest : public PlaybackControlTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SeekKeyTest, MovesTheTimeAndTheMusic) {
    const SeekCase& seek = GetParam();
    StartAt(seek.from);
    Press(seek.key);
    EXPECT_FLOAT_EQ(control.TimeInBeats(), seek.expected);
    // A key with nowhere to go must not restart the music at the same place. The exact comparison
    // holds because both values are the same literal, 25.0f.
    if (seek.expected == seek.from) {
        EXPECT_TRUE(music.calls.empty());
        return;
    }
    ASSERT_EQ(music.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(music.calls[0].seconds, seek.expected / 2.0);
    char line[64];
    std::snprintf(line, sizeof(line), "Seek to beat %.2f", seek.expected);
    EXPECT_EQ(InfoLines(), (std::vector<std::string>{line}));
}

// Steps beyond either end are clamped: 30 plus 4 gives 32, and 0.5 minus 4 gives 0. Clip jumps
// from an exact clip start go to a neighbouring start, never to the same one.
INSTANTIATE_TEST_SUITE_P(
    Keys, SeekKeyTest,
    ::testing::Values(SeekCase{"BeatForward", 12.5f, PreviewKey::BeatForward, 13.5f},
                      SeekCase{"BeatBack", 12.5f, PreviewKey::BeatBack, 11.5f},
                      SeekCase{"FourForward", 12.5f, PreviewKey::FourBeatsForward, 16.5f},
                      SeekCase{"FourBack", 12.5f, PreviewKey::FourBeatsBack, 8.5f},
                      SeekCase{"BackStopsAtZero", 0.5f, PreviewKey::FourBeatsBack, 0.0f},
                      SeekCase{"ForwardStopsAtEnd", 30.0f, PreviewKey::FourBeatsForward, 32.0f},
                      SeekCase{"Home", 12.5f, PreviewKey::Home, 0.0f},
                      SeekCase{"NextClip", 12.5f, PreviewKey::NextClip, 16.0f},
                      SeekCase{"NextClipFromAStart", 8.0f, PreviewKey::NextClip, 16.0f},
                      SeekCase{"NoClipAfterTheLast", 25.0f, PreviewKey::NextClip, 25.0f},
                      SeekCase{"PreviousClip", 12.5f, PreviewKey::PreviousClip, 8.0f},
                      SeekCase{"PreviousClipFromAStart", 16.0f, PreviewKey::PreviousClip, 8.0f}),
    [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

TEST_F(PlaybackControlTest, SeekWhilePausedStaysPausedAndResumesThere) {
    StartAt(2.0f);
    Press(PreviewKey::PauseResume);
    // Drops the pause request, so the list shows whether the seek itself asks for music.
    music.calls.clear();
    Press(PreviewKey::NextClip);
    EXPECT_TRUE(control.Paused());
    EXPECT_TRUE(music.calls.empty());  // nothing plays while paused
    Wait(2000);
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 8.0f);
    Press(PreviewKey::PauseResume);
    ASSERT_EQ(music.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(music.calls[0].seconds, 4.0);
}

TEST_F(PlaybackControlTest, LoopWrapsPlaybackAndMusicBackToItsStart) {
    StartAt(8.0f);
    Press(PreviewKey::LoopStart);
    // The loop keys take the playhead's current beat, so each end is set by seeking there first.
    control.SeekTo(12.0f);
    Press(PreviewKey::LoopEnd);
    Press(PreviewKey::LoopToggle);
    EXPECT_TRUE(control.Loop().Active());
    control.SeekTo(8.0f);
    music.calls.clear();
    log.Clear();
    Wait(1900);  // 11.8
    EXPECT_NEAR(control.TimeInBeats(), 11.8f, 1e-4f);
    // The wrap lands on 8 exactly; whatever ran past the loop's end is not carried over.
    Wait(200);  // reaches 12.0: back to 8
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 8.0f);
    ASSERT_EQ(music.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(music.calls[0].seconds, 4.0);
    EXPECT_EQ(InfoLines(), (std::vector<std::string>{"Seek to beat 8.00"}));
    // Time counts afresh from the wrap: 1000 ms is two beats, from 8 to 10.
    Wait(1000);
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 10.0f);
}

TEST_F(PlaybackControlTest, LoopKeysLogTheRegion) {
    StartAt(8.0f);
    Press(PreviewKey::LoopStart);
    control.SeekTo(16.0f);
    // Drops the lines of the start key and the seek, leaving one line for each of the three key
    // presses below.
    log.Clear();
    Press(PreviewKey::LoopEnd);
    Press(PreviewKey::LoopToggle);
    Press(PreviewKey::LoopToggle);
    EXPECT_EQ(InfoLines(),
              (std::vector<std::string>{"Loop 8.00 to 16.00 (off)", "Loop 8.00 to 16.00",
                                        "Loop 8.00 to 16.00 (off)"}));
}

TEST_F(PlaybackControlTest, EmptyLoopDoesNotWrap) {
    StartAt(8.0f);
    Press(PreviewKey::LoopEnd);  // end 8
    control.SeekTo(12.0f);
    Press(PreviewKey::LoopStart);  // start 12: after the end
    Press(PreviewKey::LoopToggle);
    // Switched on, but with its end at 8 and its start at 12 the loop holds no beats, so playback
    // runs on from 12 to 14.
    EXPECT_FALSE(control.Loop().Active());
    Wait(1000);
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 14.0f);
}

// With neither end set, the loop spans 0 to the movie's length, and passing beat 32 wraps instead
// of pausing.
TEST_F(PlaybackControlTest, LoopAloneCoversTheWholeMovie) {
    StartAt(31.0f);
    Press(PreviewKey::LoopToggle);
    Wait(2000);  // 33 > 32: back to 0
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 0.0f);
    EXPECT_FALSE(control.Paused());
}

TEST_F(PlaybackControlTest, PausesAtTheEndAndSpaceStartsOver) {
    StartAt(31.0f);
    // Eight beats from 31 would be 39, so the time is held at the length, 32.
    Wait(4000);
    EXPECT_TRUE(control.Paused());
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 32.0f);
    Press(PreviewKey::PauseResume);
    EXPECT_FALSE(control.Paused());
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 0.0f);
    EXPECT_DOUBLE_EQ(music.calls.back().seconds, 0.0);
}

TEST_F(PlaybackControlTest, TimeSurvivesAWrapOfTheMillisecondCounter) {
    // This is 256 ms before the 32-bit counter wraps, so after 1000 ms it reads 744. Only an
    // unsigned 32-bit difference still gives 1000 ms, or two beats.
    nowMs = 0xFFFFFF00u;
    StartAt(0.0f);
    Wait(1000);  // the counter wraps inside this second
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 2.0f);
}

TEST_F(PlaybackControlTest, TitleShowsBeatLengthStateAndActiveLoop) {
    StartAt(12.5f);
    EXPECT_EQ(control.Title(), "Cadence preview \u00b7 beat 12.50 / 32.00 \u00b7 playing");
    Press(PreviewKey::PauseResume);
    EXPECT_EQ(control.Title(), "Cadence preview \u00b7 beat 12.50 / 32.00 \u00b7 paused");
    control.SeekTo(8.0f);
    Press(PreviewKey::LoopStart);
    control.SeekTo(16.0f);
    Press(PreviewKey::LoopEnd);
    Press(PreviewKey::LoopToggle);
    EXPECT_EQ(
        control.Title(),
        "Cadence preview \u00b7 beat 16.00 / 32.00 \u00b7 paused \u00b7 loop 8.00\u201316.00");
}

TEST_F(PlaybackControlTest, NewProductionKeepsTheBeatAndThePauseState) {
    StartAt(20.0f);
    Press(PreviewKey::PauseResume);
    Wait(5000);
    // Moves the clock without an Update, as when loading blocks the program.
    nowMs += 3000;
    // The beat is kept, not the second: beat 20 was at 10 s under 120 BPM and is at 20 s under 60.
    control.ChangeProduction(60.0f, 64.0f, {0.0f, 40.0f}, nowMs);
    EXPECT_TRUE(control.Paused());
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 20.0f);
    EXPECT_FLOAT_EQ(control.LengthInBeats(), 64.0f);
    Press(PreviewKey::NextClip);
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 40.0f);
    Press(PreviewKey::PauseResume);
    EXPECT_DOUBLE_EQ(music.calls.back().seconds, 40.0);  // one beat a second now
    nowMs += 2000;
    control.ChangeProduction(60.0f, 10.0f, {0.0f}, nowMs);
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 10.0f);  // clamped to the shorter movie
    EXPECT_DOUBLE_EQ(music.calls.back().seconds, 10.0);
}

TEST_F(PlaybackControlTest, SlowReloadDoesNotMoveThePlayhead) {
    StartAt(6.0f);
    Wait(500);  // 7.0
    // The reload took three seconds; the clock is read after it.
    nowMs += 3000;
    // The clock value passed here becomes the new starting point. Counting the three seconds would
    // add six beats and put the playhead at 13.
    control.ChangeProduction(120.0f, 32.0f, {0.0f}, nowMs);
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 7.0f);
    EXPECT_DOUBLE_EQ(music.calls.back().seconds, 3.5);
    Wait(500);
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 8.0f);
}

TEST_F(PlaybackControlTest, MusicRestartsAtTheCurrentMomentOnlyWhilePlaying) {
    StartAt(6.0f);
    control.RestartMusic();
    ASSERT_EQ(music.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(music.calls[0].seconds, 3.0);
    Press(PreviewKey::PauseResume);
    music.calls.clear();
    // While paused, a restart must stay silent; the earlier one, while playing, asked for beat 6
    // at 3.0 s.
    control.RestartMusic();
    EXPECT_TRUE(music.calls.empty());
}

TEST_F(PlaybackControlTest, WindowKeysLeaveTheTransportAlone) {
    StartAt(6.0f);
    // Handle must ignore these keys completely, without even a log line at any level.
    for (PreviewKey key : {PreviewKey::ToggleOverlay, PreviewKey::Reload, PreviewKey::Quit})
        Press(key);
    EXPECT_FLOAT_EQ(control.TimeInBeats(), 6.0f);
    EXPECT_FALSE(control.Paused());
    EXPECT_TRUE(music.calls.empty());
    EXPECT_TRUE(log.Messages().empty());
}

}  // namespace
