// Frames of the bundled production, exported small, compared with reviewed
// reference pictures in golden/. A failing frame is left in golden-actual/ in
// the build folder; after a deliberate change, look at it and make it the
// reference with scripts/promote-golden.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "ExportProgram.h"
#include "support/ImageDifference.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

const char GoldenSize[] = "160x90";

std::string GoldenName(int beat) {
    char name[32];
    std::snprintf(name, sizeof(name), "beat_%03d.png", beat);
    return name;
}

RgbImage ExportStill(const TempFolder& temp, const std::string& beat) {
    std::string path = (temp.path / ("beat_" + beat + ".png")).string();
    ExportRun run = ExportProgram::Export({"--size", GoldenSize, "--beat", beat, path},
                                          ExportProgram::ProductionFolder());
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    return ExportProgram::ReadPng(path);
}

// One frame of each of the production's scenes.
class GoldenFrames : public ::testing::TestWithParam<int> {};

TEST_P(GoldenFrames, MatchTheirReferencePictures) {
    TempFolder temp;
    const int beat = GetParam();
    RgbImage actual = ExportStill(temp, std::to_string(beat));
    RgbImage golden =
        ExportProgram::ReadPng(CADENCE_SOURCE_DIR "/tests/export/golden/" + GoldenName(beat));
    ImageDifference difference = ImageDifference::Between(actual, golden);
    if (!difference.WithinGoldenTolerance()) {
        // Kept for review next to the build.
        fs::path review = fs::path(CADENCE_BINARY_DIR) / "golden-actual";
        fs::create_directories(review);
        fs::copy_file(temp.path / ("beat_" + std::to_string(beat) + ".png"),
                      review / GoldenName(beat), fs::copy_options::overwrite_existing);
        ADD_FAILURE() << "beat " << beat << ": " << difference.Describe() << "; the picture is in "
                      << (review / GoldenName(beat)).string();
    }
}

INSTANTIATE_TEST_SUITE_P(Production, GoldenFrames, ::testing::Values(6, 36, 70, 110));

// The tolerance must still notice the picture a fraction of a beat later.
TEST(GoldenTolerance, TellsAFrameFromItsNeighbour) {
    TempFolder temp;
    RgbImage later = ExportStill(temp, "6.25");
    RgbImage golden =
        ExportProgram::ReadPng(CADENCE_SOURCE_DIR "/tests/export/golden/" + GoldenName(6));
    ImageDifference difference = ImageDifference::Between(later, golden);
    EXPECT_TRUE(difference.sameSize);
    EXPECT_FALSE(difference.WithinGoldenTolerance()) << difference.Describe();
}

}  // namespace
