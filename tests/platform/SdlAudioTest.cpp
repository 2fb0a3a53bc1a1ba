// The music controls the preview uses, on SDL's dummy audio device: playing
// from a moment, pausing, and replacing the music file while it plays.
#include "platform/SdlAudio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TempFolder.h"

namespace {

const wchar_t MusicPath[] = L"" CADENCE_SOURCE_DIR "/production/demo.mp3";

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(audio.Open());
        audio.LoadMusic(MusicPath);
    }
    static bool Playing() { return Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0; }

    SdlAudio audio;
};

TEST_F(SdlAudioTest, PlaysFromAMomentPausesAndPlaysAgain) {
    audio.PlayFrom(10.0);
    EXPECT_TRUE(Playing());
    audio.Pause();
    EXPECT_FALSE(Playing());
    audio.PlayFrom(2.5);  // a resume after a pause
    EXPECT_TRUE(Playing());
}

TEST_F(SdlAudioTest, ReplacingTheMusicStopsItUntilPlayedAgain) {
    audio.PlayFrom(0.0);
    EXPECT_TRUE(audio.ReplaceMusic(MusicPath));
    EXPECT_FALSE(Playing());
    audio.PlayFrom(1.0);
    EXPECT_TRUE(Playing());
}

TEST_F(SdlAudioTest, UndecodableReplacementLeavesSilence) {
    TempFolder temp;
    temp.Write("demo.mp3", "not music");
    audio.PlayFrom(0.0);
    EXPECT_FALSE(audio.ReplaceMusic((temp.path / "demo.mp3").wstring()));
    audio.PlayFrom(1.0);  // nothing to play, and no crash
    EXPECT_FALSE(Playing());
}

}  // namespace
