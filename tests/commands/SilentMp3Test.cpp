// The silent MP3 a new production gets without an encoder: the readers the
// player, the preview and the exporter use (libmpg123, SDL_mixer, ffmpeg)
// all take it and find its length, and every sample is zero.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <string>

#include "commands/SilentMp3.h"
#include "platform/Mp3Decoder.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

class SilentMp3Test : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        std::string error;
        ASSERT_TRUE(SilentMp3::Write(Path(), Seconds, error)) << error;
    }
    std::string Path() const { return (folder.path / "demo.mp3").string(); }

    static constexpr double Seconds = 32;  // 64 beats at 120 BPM
    TempFolder folder;
};

TEST_F(SilentMp3Test, DecodesToSilenceOfTheLengthAsked) {
    size_t frames = 0;
    size_t loud = 0;
    int rate = 0;
    std::string error;
    ASSERT_TRUE(Mp3Decoder::Decode(
        Path(),
        [&](const int16_t* samples, size_t count, int channels, int sampleRateHz) {
            for (size_t i = 0; i < count * size_t(channels); ++i) loud += samples[i] != 0;
            frames += count;
            rate = sampleRateHz;
            return true;
        },
        error))
        << error;
    EXPECT_EQ(rate, SilentMp3::SampleRateHz);
    EXPECT_EQ(loud, 0u);
    // Whole frames: at most one frame more than asked.
    EXPECT_GE(double(frames) / rate, Seconds - 0.001);
    EXPECT_LE(double(frames) / rate, Seconds + double(SilentMp3::SamplesPerFrame) / rate);
}

TEST_F(SilentMp3Test, SdlMixerLoadsItWithItsLength) {
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    Mix_Init(MIX_INIT_MP3);
    ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
    Mix_Music* music = Mix_LoadMUS(Path().c_str());
    ASSERT_NE(music, nullptr) << Mix_GetError();
    EXPECT_EQ(Mix_GetMusicType(music), MUS_MP3);
    EXPECT_NEAR(Mix_MusicDuration(music), Seconds, 0.05);
    Mix_FreeMusic(music);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ffmpeg estimates a plain MP3's length from its size and bit rate: the
// padding keeps the two in step.
TEST_F(SilentMp3Test, FfmpegReadsItWithItsLength) {
    std::string output;
    const ChildResult probe = RunChild(
        "ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", Path()},
        folder.path.string(), {}, (folder.path / "probe.log").string(), 60, output);
    ASSERT_TRUE(probe.exited && probe.exitStatus == 0) << output;
    EXPECT_NEAR(std::atof(output.c_str()), Seconds, 0.05) << output;
    const ChildResult decode =
        RunChild("ffmpeg", {"-v", "error", "-i", Path(), "-f", "null", "-"}, folder.path.string(),
                 {}, (folder.path / "decode.log").string(), 60, output);
    EXPECT_TRUE(decode.exited && decode.exitStatus == 0) << output;
    EXPECT_EQ(output, "");
}

}  // namespace
