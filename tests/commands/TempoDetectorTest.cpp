// The tempo found in click tracks the test makes, at the tempi demo music
// lives at (a table), and no tempo where there is nothing to find.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands/SilentMp3.h"
#include "commands/TempoDetector.h"
#include "support/TempFolder.h"

namespace {

constexpr int SampleRateHz = 44100;

// A short 1 kHz burst on every beat, starting a little after 0.
std::vector<float> ClickTrack(double bpm, double seconds) {
    std::vector<float> samples(size_t(seconds * SampleRateHz), 0.0f);
    for (double beat = 0.2; beat < seconds; beat += 60.0 / bpm) {
        const size_t start = size_t(beat * SampleRateHz);
        for (size_t k = 0; k < 2000 && start + k < samples.size(); ++k)
            samples[start + k] = float(0.8 * std::exp(-double(k) / 300.0) *
                                       std::sin(2 * M_PI * 1000.0 * double(k) / SampleRateHz));
    }
    return samples;
}

double Detect(const std::vector<float>& samples) {
    TempoDetector detector(SampleRateHz);
    // In pieces that are no multiple of the detector's hop.
    for (size_t at = 0; at < samples.size(); at += 1000)
        detector.Feed(samples.data() + at, std::min<size_t>(1000, samples.size() - at));
    return detector.BeatsPerMinute();
}

TEST(TempoDetector, FindsTheTempoOfClickTracks) {
    for (double bpm : {90.0, 120.0, 128.0, 174.0}) {
        SCOPED_TRACE(bpm);
        EXPECT_NEAR(Detect(ClickTrack(bpm, 20)), bpm, 0.5);
    }
}

TEST(TempoDetector, FindsNoTempoInSilenceOrAFewClicks) {
    EXPECT_EQ(Detect(std::vector<float>(SampleRateHz * 10, 0.0f)), 0);
    EXPECT_EQ(Detect(ClickTrack(60, 4)), 0);  // four clicks are too few to tell a tempo
}

TEST(TempoDetector, ReadsMp3FilesAndSaysWhyOneDoesNot) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    folder.Write("silence.mp3", SilentMp3::Make(3));
    double bpm = -1;
    std::string error;
    EXPECT_TRUE(TempoDetector::DetectFile((folder.path / "silence.mp3").string(), bpm, error))
        << error;
    EXPECT_EQ(bpm, 0);
    EXPECT_FALSE(TempoDetector::DetectFile((folder.path / "none.mp3").string(), bpm, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
