// The quality options shared by the player, the preview and the exporter.
#include "app/QualityOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads every argument as a quality option; the error of the first that is not one.
std::string ParseAll(const std::vector<std::string>& arguments, QualityOptions& options) {
    // The parser must move index on to the value it takes, and the loop's own step then passes it.
    // With "--quality", "draft", an index left at 0 would bring "draft" up next as an option of
    // its own.
    for (size_t index = 0; index < arguments.size(); ++index) {
        std::string error;
        QualityParse parsed = ParseQualityOption(arguments, index, options, error);
        // The prefix keeps an unknown option apart from a known option with a bad value, whose
        // text comes from the parser.
        if (parsed == QualityParse::NotQuality) return "not quality: " + arguments[index];
        if (parsed == QualityParse::Invalid) return error;
    }
    // Empty means that every argument was taken, which also holds for an empty list.
    return "";
}

// The three numbers are the settings after Resolve, including those the arguments leave alone:
// "--samples 4" expects 8, 2048, 4.
struct AcceptedCase {
    std::vector<std::string> arguments;
    int anisotropy, shadowMapSize, sampleCount;
};

const AcceptedCase AcceptedCases[] = {
    // The defaults are today's picture.
    {{}, 8, 2048, 8},
    {{"--quality", "draft"}, 1, 1024, 1},
    {{"--anisotropy", "1"}, 1, 2048, 8},
    {{"--anisotropy", "16"}, 16, 2048, 8},
    {{"--shadow-size", "256"}, 8, 256, 8},
    {{"--shadow-size", "8192"}, 8, 8192, 8},
    {{"--shadow-size", "3000"}, 8, 3000, 8},
    {{"--samples", "1"}, 8, 2048, 1},
    {{"--samples", "4"}, 8, 2048, 4},
    // A setting of its own wins over the preset, before or after it.
    {{"--samples", "4", "--quality", "draft"}, 1, 1024, 4},
    {{"--quality", "draft", "--shadow-size", "2048"}, 1, 2048, 1},
    // A later value wins.
    {{"--anisotropy", "2", "--anisotropy", "4"}, 4, 2048, 8},
};

// Empty, but needed: it ties the parameter type to the TEST_P below.
class AcceptedQuality : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedQuality, ResolvesToTheSettings) {
    const AcceptedCase& c = GetParam();
    QualityOptions options;
    // Stops here on a parse error, so that half-read options are never resolved.
    ASSERT_EQ(ParseAll(c.arguments, options), "");
    RenderQuality quality = options.Resolve();
    EXPECT_EQ(quality.anisotropy, c.anisotropy);
    EXPECT_EQ(quality.shadowMapSize, c.shadowMapSize);
    EXPECT_EQ(quality.sampleCount, c.sampleCount);
}

INSTANTIATE_TEST_SUITE_P(QualityOptions, AcceptedQuality, ::testing::ValuesIn(AcceptedCases));

// error is the start of the expected text, so one row per setting can spell out the range and the
// others stop after the value.
struct RefusedCase {
    std::vector<std::string> arguments;
    const char* error;
};

// The numbers sit just outside each range, such as 255 and 8193 for 256 to 8192. The last row is
// no bad value: its text comes from ParseAll, for an option that belongs to someone else.
const RefusedCase RefusedCases[] = {
    {{"--anisotropy"}, "--anisotropy needs a value"},
    {{"--quality"}, "--quality needs a value"},
    {{"--anisotropy", "0"}, "Invalid anisotropy \"0\": expected a whole number from 1 to 16"},
    {{"--anisotropy", "17"}, "Invalid anisotropy \"17\""},
    {{"--anisotropy", "2.5"}, "Invalid anisotropy \"2.5\""},
    {{"--shadow-size", "255"},
     "Invalid shadow map size \"255\": expected a whole number from 256 to 8192"},
    {{"--shadow-size", "8193"}, "Invalid shadow map size \"8193\""},
    {{"--shadow-size", "-1024"}, "Invalid shadow map size \"-1024\""},
    {{"--samples", "0"}, "Invalid sample count \"0\": expected a whole number from 1 to 8"},
    {{"--samples", "9"}, "Invalid sample count \"9\""},
    {{"--samples", ""}, "Invalid sample count \"\""},
    {{"--quality", "high"}, "Invalid quality \"high\": the only preset is draft"},
    {{"--quality", "Draft"}, "Invalid quality \"Draft\""},
    {{"--size", "1x1"}, "not quality: --size"},
};

class RefusedQuality : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedQuality, SaysWhy) {
    const RefusedCase& c = GetParam();
    QualityOptions options;
    std::string error = ParseAll(c.arguments, options);
    // Searching backwards from position 0 can match only at the very start, so 0 means "begins
    // with" and anything else gives npos.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "error: " << error;
}

INSTANTIATE_TEST_SUITE_P(QualityOptions, RefusedQuality, ::testing::ValuesIn(RefusedCases));

// The value placeholder is part of the search, so usage text that names an option without its
// value fails too.
TEST(QualityOptions, UsageNamesEveryOption) {
    const std::string usage = QualityUsage();
    for (const char* option :
         {"--anisotropy N", "--shadow-size N", "--samples N", "--quality draft"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
