// The preview's command line: defaults, each option, and the refusals.
#include "preview/PreviewOptions.h"

#include <gtest/gtest.h>

namespace {

// Each test hands ParsePreviewOptions a list of arguments and checks what it leaves in
// PreviewOptions or in the error text. The accepted lists cover the defaults, options in mixed
// order, the control address, the quality options and the bare folder name. The refused lists run
// as one parameterised test whose table pairs the arguments with the start of the expected
// message.
TEST(PreviewOptions, DefaultsToA1280By720WindowFromBeatZero) {
    PreviewOptions options;
    std::string error;
    ASSERT_TRUE(ParsePreviewOptions({}, options, error));
    EXPECT_EQ(options.widthPx, 1280);
    EXPECT_EQ(options.heightPx, 720);
    EXPECT_EQ(options.startInBeats, 0.0f);
}

TEST(PreviewOptions, ReadsSizeAndBeatInAnyOrder) {
    PreviewOptions options;
    std::string error;
    ASSERT_TRUE(ParsePreviewOptions({"--beat", "12.5", "--size", "640x360"}, options, error))
        << error;
    EXPECT_EQ(options.widthPx, 640);
    EXPECT_EQ(options.heightPx, 360);
    EXPECT_EQ(options.startInBeats, 12.5f);
}

TEST(PreviewOptions, ReadsTheControlAddress) {
    // The address is kept exactly as typed, digits and paths alike. Options are made anew on each
    // turn, so a value left from the previous address can't pass the check.
    for (const char* address : {"4700", "/tmp/cadence.sock", "./control.sock"}) {
        PreviewOptions options;
        std::string error;
        ASSERT_TRUE(ParsePreviewOptions({"--control", address}, options, error)) << error;
        EXPECT_EQ(options.controlAddress, address);
    }
}

TEST(PreviewOptions, TakesTheQualityOptionsOfThePlayer) {
    PreviewOptions options;
    std::string error;
    ASSERT_TRUE(ParsePreviewOptions({"--quality", "draft", "--beat", "4", "--shadow-size", "512"},
                                    options, error))
        << error;
    RenderQuality quality = options.quality.Resolve();
    EXPECT_EQ(quality.shadowMapSize, 512);  // given on its own, it wins over the preset
    // Only the preset can have set this: --shadow-size replaces one value of the draft preset and
    // leaves the others.
    EXPECT_EQ(quality.anisotropy, QualityOptions::DraftAnisotropy);
    EXPECT_EQ(options.startInBeats, 4.0f);
}

TEST(PreviewOptions, TakesTheProductionFolderAmongTheOptions) {
    PreviewOptions options;
    std::string error;
    ASSERT_TRUE(
        ParsePreviewOptions({"--beat", "4", "production", "--size", "640x360"}, options, error))
        << error;
    // A word that is neither an option nor an option's value is the folder, even between two
    // options.
    EXPECT_EQ(options.folder, "production");
    EXPECT_EQ(options.widthPx, 640);
    EXPECT_EQ(options.startInBeats, 4.0f);
}

struct BadCase {
    std::vector<std::string> arguments;
    const char* errorStart;
};

class PreviewOptionsRefusal : public ::testing::TestWithParam<BadCase> {};

TEST_P(PreviewOptionsRefusal, NamesTheProblem) {
    PreviewOptions options;
    std::string error;
    EXPECT_FALSE(ParsePreviewOptions(GetParam().arguments, options, error));
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // message may vary.
    EXPECT_EQ(error.rfind(GetParam().errorStart, 0), 0u) << error;
}

// An option at the end of the list lacks a value, while an empty string after --control is a
// value, but a bad one. In 0x360 the width is zero, and 16385 is one past the limit.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PreviewOptionsRefusal,
    ::testing::Values(
        BadCase{{"--fullscreen"}, "Unknown option --fullscreen"},
        BadCase{{"--size"}, "--size needs a value"}, BadCase{{"--beat"}, "--beat needs a value"},
        BadCase{{"--control"}, "--control needs a value"},
        BadCase{{"--control", ""}, "Bad value for --control"},
        BadCase{{"--size", "640"}, "Bad value for --size: 640"},
        BadCase{{"--size", "640x"}, "Bad value for --size"},
        BadCase{{"--size", "640x360x2"}, "Bad value for --size"},
        BadCase{{"--size", "0x360"}, "Bad value for --size"},
        BadCase{{"--size", "640*360"}, "Bad value for --size"},
        // The exporter's reader: digits only, each side at most 16384.
        BadCase{{"--size", "640x 360"}, "Bad value for --size"},
        BadCase{{"--size", "+640x360"}, "Bad value for --size"},
        BadCase{{"--size", "16385x360"}, "Bad value for --size"},
        BadCase{{"--beat", "-1"}, "Bad value for --beat: -1"},
        BadCase{{"--beat", "12beats"}, "Bad value for --beat"},
        BadCase{{"--beat", "nan"}, "Bad value for --beat"}, BadCase{{"--samples", "9"}, "Invalid"},
        BadCase{{"a", "b"}, "More than one FOLDER: a and b"}, BadCase{{""}, "FOLDER is empty"}));

}  // namespace
