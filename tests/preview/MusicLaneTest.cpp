// The music lane's outline: peaks of decoded samples found per stretch of
// time, the decoder's refusals, and a click track encoded to MP3 by ffmpeg
// whose clicks land on the timeline's beat lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Mp3Decoder.h"
#include "preview/MusicPeaks.h"
#include "preview/MusicPeaksLoader.h"
#include "preview/PlaybackControl.h"
#include "preview/TimelinePanel.h"
#include "support/ChildProcess.h"
#include "support/ImGuiTestFrames.h"
#include "support/SilentMusic.h"
#include "support/TempFolder.h"

namespace {

constexpr int RateHz = 44100;

TEST(MusicPeaks, APeakShowsInEveryStretchThatHoldsItAndNowhereElse) {
    // One second of stereo silence with a spike on the right channel at 0.25 s.
    std::vector<int16_t> samples(2 * RateHz, 0);
    samples[2 * (RateHz / 4) + 1] = -16384;
    MusicPeaks peaks(RateHz);
    // In uneven pieces, as a decoder hands them on.
    peaks.Add(samples.data(), 1000, 2);
    peaks.Add(samples.data() + 2000, RateHz - 1000, 2);
    EXPECT_DOUBLE_EQ(peaks.LengthInSeconds(), 1.0);
    struct Case {
        double from, to;
        float peak;
    };
    const Case cases[] = {
        {0.0, 1.0, 0.5f},       {0.24, 0.26, 0.5f}, {0.0, 0.24, 0.0f},
        {0.26, 1.0, 0.0f},      {0.25, 0.25, 0.0f},  // an empty stretch
        {-5.0, 0.2, 0.0f},      {2.0, 3.0, 0.0f},    // outside the music
        {0.2499, 0.2501, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(peaks.PeakBetween(c.from, c.to), c.peak) << c.from << " to " << c.to;
    EXPECT_FLOAT_EQ(MusicPeaks().PeakBetween(0.0, 1.0), 0.0f) << "nothing decoded";
}

TEST(Mp3Decoder, RefusesWhatIsNoMp3FileWithoutWaiting) {
    TempFolder temp;
    temp.Write("text.mp3", std::string(4096, 'x'));
    temp.Write("empty.mp3", "");
    const std::string pipe = (temp.path / "pipe.mp3").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const char* name : {"missing.mp3", "text.mp3", "empty.mp3", "pipe.mp3"}) {
        std::string error;
        bool consumed = false;
        EXPECT_FALSE(Mp3Decoder::Decode(
            (temp.path / name).string(),
            [&consumed](const int16_t*, size_t, int, int) { return consumed = true; }, error))
            << name;
        EXPECT_FALSE(consumed) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

// Writes 16-bit mono PCM as a WAV file.
void WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
    std::ofstream file(path, std::ios::binary);
    auto put32 = [&file](uint32_t value) { file.write(reinterpret_cast<const char*>(&value), 4); };
    auto put16 = [&file](uint16_t value) { file.write(reinterpret_cast<const char*>(&value), 2); };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    file.write("RIFF", 4);
    put32(36 + bytes);
    file.write("WAVEfmt ", 8);
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(RateHz);
    put32(RateHz * 2);
    put16(2);
    put16(16);
    file.write("data", 4);
    put32(bytes);
    file.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// A click track: a short 2 kHz burst on every beat at beatsPerMinute, then
// silence, for seconds; encoded to path as MP3 by ffmpeg. False with ffmpeg's
// output in failure when it could not be made.
bool WriteClickTrackMp3(const TempFolder& temp, const std::string& name, float beatsPerMinute,
                        double seconds, std::string& failure) {
    std::vector<int16_t> samples(static_cast<size_t>(seconds * RateHz), 0);
    const double samplesPerBeat = RateHz * 60.0 / beatsPerMinute;
    const size_t burst = RateHz / 200;  // 5 ms
    for (double beat = 0.0; beat * samplesPerBeat < samples.size(); beat += 1.0) {
        const size_t first = static_cast<size_t>(std::lround(beat * samplesPerBeat));
        for (size_t i = 0; i < burst && first + i < samples.size(); ++i) {
            const double decay = 1.0 - static_cast<double>(i) / burst;
            samples[first + i] = static_cast<int16_t>(
                28000.0 * decay * std::sin(2.0 * M_PI * 2000.0 * static_cast<double>(i) / RateHz));
        }
    }
    const std::string wav = (temp.path / "click.wav").string();
    WriteWav(wav, samples);
    ChildResult result =
        RunChild("ffmpeg", {"-loglevel", "error", "-y", "-i", wav, "-b:a", "192k", name},
                 temp.path.string(), {}, (temp.path / "ffmpeg.log").string(), 120, failure);
    return result.exited && result.exitStatus == 0;
}

// The lane and the ruler share one time axis, and the decoder drops the
// encoder's leading silence: each click's loudest column lies within one
// column of its beat line, at whole-movie framing and zoomed in.
TEST(MusicLane, AClickTracksPeaksLieOnTheRulersBeatLines) {
    constexpr float BeatsPerMinute = 120.0f;
    constexpr float LengthInBeats = 16.0f;
    TempFolder temp;
    std::string failure;
    ASSERT_TRUE(WriteClickTrackMp3(temp, "click.mp3", BeatsPerMinute, 8.5, failure))
        << "ffmpeg is needed (scripts/setup installs it): " << failure;

    MusicPeaksLoader loader;
    loader.Load((temp.path / "click.mp3").string());
    loader.Wait();
    ASSERT_NE(loader.Peaks(), nullptr) << loader.Failure();
    EXPECT_NEAR(loader.Peaks()->LengthInSeconds(), 8.5, 0.05);

    SilentMusic music;
    PlaybackControl control(music, BeatsPerMinute, LengthInBeats, {});
    TimelineState state;
    state.control = &control;
    state.music = loader.Peaks();
    TimelinePanel panel;
    ImGuiTestFrames frames(800.0f, 400.0f);
    auto build = [&] { panel.Build(state); };
    struct View {
        const char* name;
        float wheelSteps;  // zoomed about the middle of the axis
    };
    for (const View& view : {View{"whole movie", 0.0f}, View{"zoomed in", 6.0f}}) {
        frames.Frame({}, build);
        frames.TurnWheel(view.wheelSteps);
        frames.Frame({ImVec2(400.0f, 380.0f)}, build);
        frames.Frame({}, build);
        const TimelineView& axis = panel.View();
        const std::vector<float>& columns = panel.MusicColumns();
        ASSERT_EQ(columns.size(), static_cast<size_t>(axis.WidthPx())) << view.name;
        int beatsSeen = 0;
        for (float beat = std::ceil(axis.FirstBeat()); beat < axis.LastBeat(); beat += 1.0f) {
            const float line = axis.XOf(beat) - axis.LeftPx();
            // The loudest column within half a beat of the line.
            const float reach = 0.5f * axis.PixelsPerBeat();
            const int from = std::max(0, static_cast<int>(line - reach));
            const int to =
                std::min(static_cast<int>(columns.size()), static_cast<int>(line + reach));
            if (from >= to || beat * 60.0f / BeatsPerMinute >= 8.5f) continue;
            int loudest = from;
            for (int column = from; column < to; ++column)
                if (columns[column] > columns[loudest]) loudest = column;
            EXPECT_GT(columns[loudest], 0.3f) << view.name << ", beat " << beat;
            EXPECT_LE(std::fabs(static_cast<float>(loudest) - std::floor(line)), 1.0f)
                << view.name << ", beat " << beat << ": line at column " << line;
            ++beatsSeen;
        }
        EXPECT_GE(beatsSeen, 2) << view.name;
    }
}

}  // namespace
