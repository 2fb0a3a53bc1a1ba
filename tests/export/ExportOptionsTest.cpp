/*
 * Checks in process, without starting the exporter, how ParseExportOptions turns a list of words
 * into an ExportOptions or refuses it with an error. Accepted command lines are compared as one
 * line of text that Describe builds from the parsed options, so a table row states defaults as
 * well as what was asked for. Refused ones are compared by the beginning of their error. Plain
 * tests after the two tables cover help, odd picture sizes and the quality options, which Describe
 * leaves out.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "export/ExportOptions.h"

namespace {

struct AcceptedCase {
    std::vector<std::string> arguments;
    const char* options;  // as Describe writes them
};

// Indexed by the numeric value of options.kind, so the order here has to match the enumeration's,
// and a new kind needs a name here before Describe can print it.
const char* const KindNames[] = {"png", "folder", "video"};

// The parts come in a fixed order, whatever the order of the arguments. Each optional part carries
// its own trailing space and vanishes when unset, so {"out"} gives "1280x720 60fps folder out"
// without double spaces.
std::string Describe(const ExportOptions& options) {
    // Empty to begin with, so that an unset beat adds nothing. 32 bytes are enough: even "beat
    // -1.23457e+308 " takes 19 characters.
    char beat[32] = "", from[32] = "", to[32] = "";
    // %g drops trailing zeros and keeps six significant digits: "1e1" is shown as 10 and "1e4" as
    // 10000. A row whose beat needs more digits would be compared rounded.
    if (options.beat) std::snprintf(beat, sizeof(beat), "beat %g ", *options.beat);
    if (options.fromBeat) std::snprintf(from, sizeof(from), "from %g ", *options.fromBeat);
    if (options.toBeat) std::snprintf(to, sizeof(to), "to %g ", *options.toBeat);
    return std::to_string(options.widthPx) + "x" + std::to_string(options.heightPx) + " " +
           std::to_string(options.framesPerSecond) + "fps " + beat + from + to +
           (options.keepGoing ? "keep-going " : "") +
           (options.productionFolder.empty() ? "" : "in " + options.productionFolder + " ") +
           KindNames[static_cast<int>(options.kind)] + " " + options.output;
}

// Rows without --size or --fps spell out the defaults, 1280x720 and 60fps, so a changed default
// shows up here. The largest accepted values, 16384 pixels and 1000 frames a second, have their
// counterparts one higher in RefusedCases.
const AcceptedCase AcceptedCases[] = {
    {{"out"}, "1280x720 60fps folder out"},
    {{"capture.mp4"}, "1280x720 60fps video capture.mp4"},
    {{"capture.mkv"}, "1280x720 60fps video capture.mkv"},
    {{"capture.webm"}, "1280x720 60fps video capture.webm"},
    // Only the exact endings make a video.
    {{"capture.MP4"}, "1280x720 60fps folder capture.MP4"},
    {{"capture.mp4.d"}, "1280x720 60fps folder capture.mp4.d"},
    {{"--size", "640x360", "--fps", "30", "frames"}, "640x360 30fps folder frames"},
    {{"frames", "--size", "3841x2161"}, "3841x2161 60fps folder frames"},
    {{"--beat", "16.5", "still.png"}, "1280x720 60fps beat 16.5 png still.png"},
    {{"--beat", "-2", "still.png"}, "1280x720 60fps beat -2 png still.png"},
    // With --beat the output is one PNG file, whatever its name ends in.
    {{"--beat", "0", "still.mp4"}, "1280x720 60fps beat 0 png still.mp4"},
    {{"--size", "1x1", "--beat", "1e1", "p.png"}, "1x1 60fps beat 10 png p.png"},
    {{"--size", "16384x16384", "--fps", "1000", "f"}, "16384x16384 1000fps folder f"},
    // A later option wins.
    {{"--fps", "24", "--fps", "25", "f"}, "1280x720 25fps folder f"},
    // A lone "-" is a name, not an option.
    {{"-"}, "1280x720 60fps folder -"},
    // Ranges: either end may be missing, and they may lie outside the movie.
    {{"--from", "16", "--to", "32.5", "f"}, "1280x720 60fps from 16 to 32.5 folder f"},
    {{"--from", "16", "part.mp4"}, "1280x720 60fps from 16 video part.mp4"},
    {{"--to", "8", "part.mkv"}, "1280x720 60fps to 8 video part.mkv"},
    {{"--from", "-4", "--to", "1e4", "f"}, "1280x720 60fps from -4 to 10000 folder f"},
    {{"--keep-going", "frames"}, "1280x720 60fps keep-going folder frames"},
    {{"--beat", "2", "s.png", "--keep-going"}, "1280x720 60fps beat 2 keep-going png s.png"},
    // Two words: the production's folder, then the output, options anywhere.
    {{"production", "out.mp4"}, "1280x720 60fps in production video out.mp4"},
    {{"--fps", "2", "production", "--beat", "3", "s.png"},
     "1280x720 2fps beat 3 in production png s.png"},
    {{"p", "f", "--to", "8"}, "1280x720 60fps to 8 in p folder f"},
};

class AcceptedArguments : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedArguments, GiveTheirOptions) {
    const AcceptedCase& c = GetParam();
    ExportOptions options;
    ParseResult result = ParseExportOptions(c.arguments, options);
    // Stops here on a refusal, because the text of half-parsed options would only hide the error.
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(Describe(options), c.options);
    // Describe does not print showHelp, so it needs its own check.
    EXPECT_FALSE(options.showHelp);
}

// Without a name generator gtest numbers the rows from 0, so a row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(ExportOptions, AcceptedArguments, ::testing::ValuesIn(AcceptedCases));

struct RefusedCase {
    std::vector<std::string> arguments;
    // Only the beginning of the expected error. One row can thus pin the full wording, as "1280"
    // does for sizes, while its neighbours state just the part that names their own value.
    const char* error;
};

// Several rows sit just past a limit: 16385 pixels, 1001 frames a second, and a range from 8 to 8,
// which would be empty. Others hold text that a lenient number parser would let through, such as a
// leading space, a trailing "beats", "nan" or "inf". "1e60" fits a double but not a float, and is
// refused too.
const RefusedCase RefusedCases[] = {
    {{}, "No OUTPUT given"},
    {{"--fps", "30"}, "No OUTPUT given"},
    {{"a", "b", "c"}, "More than FOLDER and OUTPUT: \"a\", \"b\" and \"c\""},
    {{""}, "OUTPUT is empty"},
    {{"production", ""}, "OUTPUT is empty"},
    {{"", "out"}, "FOLDER is empty"},
    {{"--frames", "out"}, "Unknown option \"--frames\""},
    {{"-s", "out"}, "Unknown option \"-s\""},
    {{"out", "--size"}, "--size needs a value"},
    {{"out", "--beat"}, "--beat needs a value"},
    {{"--size", "1280", "out"},
     "Invalid size \"1280\": expected WxH, each from 1 to 16384 pixels, e.g. 1280x720"},
    {{"--size", "0x720", "out"}, "Invalid size \"0x720\""},
    {{"--size", "1280x0", "out"}, "Invalid size \"1280x0\""},
    {{"--size", "-1280x720", "out"}, "Invalid size \"-1280x720\""},
    {{"--size", "1280X720", "out"}, "Invalid size \"1280X720\""},
    {{"--size", "1280x720x3", "out"}, "Invalid size \"1280x720x3\""},
    {{"--size", "16385x100", "out"}, "Invalid size \"16385x100\""},
    {{"--size", " 640x360", "out"}, "Invalid size \" 640x360\""},
    {{"--size", "640x 360", "out"}, "Invalid size \"640x 360\""},
    {{"--size", "99999999999x1", "out"}, "Invalid size \"99999999999x1\""},
    {{"--fps", "0", "out"}, "Invalid frame rate \"0\": expected a whole number from 1 to 1000"},
    {{"--fps", "29.97", "out"}, "Invalid frame rate \"29.97\""},
    {{"--fps", "-60", "out"}, "Invalid frame rate \"-60\""},
    {{"--fps", "1001", "out"}, "Invalid frame rate \"1001\""},
    {{"--fps", "", "out"}, "Invalid frame rate \"\""},
    {{"--beat", "abc", "p.png"}, "Invalid beat \"abc\": expected a finite number, e.g. 16.5"},
    {{"--beat", "4beats", "p.png"}, "Invalid beat \"4beats\""},
    {{"--beat", "nan", "p.png"}, "Invalid beat \"nan\""},
    {{"--beat", "inf", "p.png"}, "Invalid beat \"inf\""},
    {{"--beat", "1e60", "p.png"}, "Invalid beat \"1e60\""},
    {{"--beat", " 4", "p.png"}, "Invalid beat \" 4\""},
    {{"--from", "soon", "f"},
     "Invalid beat \"soon\" for --from: expected a finite number, e.g. 16.5"},
    {{"--to", "inf", "f"}, "Invalid beat \"inf\" for --to"},
    {{"f", "--to"}, "--to needs a value"},
    {{"--from", "8", "--to", "8", "f"}, "Invalid range: --from 8 is not before --to 8"},
    {{"--from", "9", "--to", "8.5", "f"}, "Invalid range: --from 9 is not before --to 8.5"},
    {{"--beat", "8", "--from", "4", "p.png"},
     "--from and --to choose frames of a sequence; --beat exports one frame"},
    {{"--to", "4", "--beat", "1", "p.png"}, "--from and --to choose frames of a sequence"},
    {{"--size", "641x360", "capture.mp4"},
     "Invalid size 641x360 for a video: width and height must be even"},
    {{"--size", "640x361", "capture.webm"}, "Invalid size 640x361 for a video"},
};

class RefusedArguments : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedArguments, SayWhy) {
    const RefusedCase& c = GetParam();
    ExportOptions options;
    ParseResult result = ParseExportOptions(c.arguments, options);
    EXPECT_FALSE(result.ok);
    // Searching backwards from position 0 can match only at the start, so 0 means that the error
    // begins with c.error; otherwise the result is npos.
    EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << "error: " << result.error;
}

INSTANTIATE_TEST_SUITE_P(ExportOptions, RefusedArguments, ::testing::ValuesIn(RefusedCases));

// The words after --help hold an invalid frame rate and there is no OUTPUT. Either would be
// refused, so success shows that nothing after --help is judged.
TEST(ExportOptions, HelpStopsParsing) {
    ExportOptions options;
    EXPECT_TRUE(ParseExportOptions({"--help", "--fps", "nonsense"}, options).ok);
    EXPECT_TRUE(options.showHelp);
}

// Both sides are odd here, and neither a folder of frames nor a single picture minds. The same
// width is refused for capture.mp4 in RefusedCases, so the rule depends on the kind of output and
// not on the size alone.
TEST(ExportOptions, OddSizesAreFineForPictures) {
    ExportOptions options;
    EXPECT_TRUE(ParseExportOptions({"--size", "641x361", "frames"}, options).ok);
    EXPECT_TRUE(ParseExportOptions({"--size", "641x361", "--beat", "1", "a.png"}, options).ok);
}

}  // namespace

TEST(ExportOptions, QualityOptionsMixWithTheOthers) {
    ExportOptions options;
    ParseResult result = ParseExportOptions(
        {"--size", "640x360", "--quality", "draft", "out.mp4", "--samples", "2"}, options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(Describe(options), "640x360 60fps video out.mp4");
    // Describe shows nothing of the quality, so it is resolved and checked by itself. The
    // anisotropy and shadow map size come from the draft preset, the sample count from the
    // --samples given after the output.
    RenderQuality quality = options.quality.Resolve();
    EXPECT_EQ(quality.anisotropy, 1);
    EXPECT_EQ(quality.shadowMapSize, 1024);
    EXPECT_EQ(quality.sampleCount, 2);
    // Without them the exporter renders at full quality.
    ASSERT_TRUE(ParseExportOptions({"out"}, options).ok);
    // The same object held the draft settings a moment ago, so defaults here also mean that a
    // parse does not carry over what an earlier one left.
    quality = options.quality.Resolve();
    EXPECT_EQ(quality.anisotropy, RenderQuality::DefaultAnisotropy);
    EXPECT_EQ(quality.shadowMapSize, RenderQuality::DefaultShadowMapSize);
    EXPECT_EQ(quality.sampleCount, RenderQuality::DefaultSampleCount);
}

TEST(ExportOptions, InvalidQualityOptionsAreRefused) {
    ExportOptions options;
    ParseResult result = ParseExportOptions({"--shadow-size", "100", "out"}, options);
    EXPECT_FALSE(result.ok);
    // As in SayWhy, only the start of the error is compared.
    EXPECT_EQ(result.error.rfind("Invalid shadow map size \"100\"", 0), 0u) << result.error;
    EXPECT_NE(std::string(ExportUsage()).find("--quality draft"), std::string::npos);
}
