/*
 * Encodes small generated pictures, then decodes them with the test decoder and with ffmpeg to
 * compare the pixels. MakeImage fills a picture by calling a channel function for each color
 * value, so a round trip case is just a size and a function. Other tests give the encoder pixels
 * that do not fit the size, paths it cannot write and a damaged file, and check the refusal and
 * its message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/PngDecoder.h"
#include "support/TempFolder.h"
#include "system/PngEncoder.h"
#include "support/ChildProcess.h"
#include "support/LogCapture.h"

namespace {

RgbImage MakeImage(int widthPx, int heightPx, uint8_t (*channel)(int x, int y, int c)) {
    RgbImage image;
    image.widthPx = widthPx;
    image.heightPx = heightPx;
    // Rows come first, then columns, then the three channels, which gives packed RGB without
    // padding. A 4 x 4 picture has 4 * 4 * 3 = 48 bytes.
    for (int y = 0; y < heightPx; ++y)
        for (int x = 0; x < widthPx; ++x)
            for (int c = 0; c < 3; ++c) image.pixels.push_back(channel(x, y, c));
    return image;
}

uint8_t Noise(int x, int y, int c) {
    // The fixed seed makes a run repeatable, but the generator lives on between calls: a second
    // noise picture in the same process gets different pixels.
    static std::mt19937 random(7);
    return static_cast<uint8_t>(random());
}
uint8_t Gradient(int x, int y, int c) {
    // The cast wraps values above 255: at x = 100 the first channel is 300, stored as 44.
    return static_cast<uint8_t>(c == 0 ? x * 3 : c == 1 ? y * 5 : x + y);
}
uint8_t White(int, int, int) { return 255; }
uint8_t Black(int, int, int) { return 0; }
// Smooth areas with sharp edges, where each row filter wins somewhere.
uint8_t Shapes(int x, int y, int c) {
    // A disc of radius 20 around (40, 30), colored 200, 150, 100, lies on a pattern that wraps at
    // 256.
    bool inside = (x - 40) * (x - 40) + (y - 30) * (y - 30) < 400;
    return static_cast<uint8_t>(inside ? 200 - c * 50 : (x * y) % 256);
}

struct RoundTripCase {
    const char* name;
    int widthPx, heightPx;
    uint8_t (*channel)(int, int, int);
};

const RoundTripCase RoundTripCases[] = {
    {"OnePixelBlack", 1, 1, Black},     {"OnePixelWhite", 1, 1, White},
    {"OddNoise", 7, 5, Noise},          {"WideGradient", 300, 2, Gradient},
    {"TallGradient", 3, 200, Gradient}, {"Shapes", 97, 61, Shapes},
};

class PngRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PngRoundTrip, DecodesToTheSamePixels) {
    const RoundTripCase& c = GetParam();
    RgbImage image = MakeImage(c.widthPx, c.heightPx, c.channel);
    std::vector<uint8_t> png = PngEncoder::Encode(image);
    RgbImage decoded;
    std::string failure;
    ASSERT_TRUE(PngDecoder::Decode(png, decoded, failure)) << failure;
    EXPECT_EQ(decoded.widthPx, c.widthPx);
    EXPECT_EQ(decoded.heightPx, c.heightPx);
    EXPECT_EQ(decoded.pixels, image.pixels);
}

INSTANTIATE_TEST_SUITE_P(Images, PngRoundTrip, ::testing::ValuesIn(RoundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngEncoder, CompressesFlatPictures) {
    RgbImage image = MakeImage(640, 360, Black);
    // The raw picture has 640 * 360 * 3 = 691200 bytes, so the file must stay below 6912.
    EXPECT_LT(PngEncoder::Encode(image).size(), image.pixels.size() / 100);
}

// Another decoder agrees, so the file is a PNG by more than our own reading.
TEST(PngEncoder, FfmpegReadsTheSamePixels) {
    TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    RgbImage image = MakeImage(33, 17, Shapes);
    std::string png = (temp.path / "shapes.png").string();
    std::string raw = (temp.path / "shapes.raw").string();
    ASSERT_TRUE(PngEncoder::Write(image, png));
    std::string output;
    // Raw rgb24 output has no header and three bytes per pixel, the same layout as image.pixels.
    // For 33 x 17 that makes 1683 bytes to compare directly.
    ChildResult result = RunChild(
        "ffmpeg", {"-loglevel", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "rgb24", raw},
        temp.path.string(), {}, (temp.path / "ffmpeg.log").string(), 60, output);
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << output;
    std::string bytes = TempFolder::Read(raw);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), image.pixels);
}

TEST(PngEncoder, RefusesAnImageWhosePixelsDoNotFitItsSize) {
    LogCapture log;
    RgbImage image = MakeImage(4, 4, White);
    // Dropping one byte leaves 47 of the 48 that 4 x 4 needs, the number the message must name.
    image.pixels.pop_back();
    EXPECT_TRUE(PngEncoder::Encode(image).empty());
    EXPECT_TRUE(log.Contains("Cannot encode an image of 4 x 4 with 47 bytes"));
    RgbImage empty;
    EXPECT_TRUE(PngEncoder::Encode(empty).empty());
}

TEST(PngEncoder, WriteReportsAFolderThatDoesNotExist) {
    TempFolder temp;
    LogCapture log;
    std::string path = (temp.path / "missing" / "frame.png").string();
    EXPECT_FALSE(PngEncoder::Write(MakeImage(2, 2, White), path));
    EXPECT_TRUE(log.Contains("Cannot write " + path + ": No such file or directory"));
    // The failure is reported once, not again by each step it passes through.
    EXPECT_EQ(log.CountAt(Error), 1u);
}

// A folder holds the name: it is refused before anything is written, and
// neither the folder nor its contents change.
TEST(PngEncoder, WriteRefusesAFolderAndLeavesNoUnfinishedFile) {
    TempFolder temp;
    // The file inside shows afterwards that the folder was neither replaced nor emptied.
    temp.Write("frame.png/inside", "a folder of that name");
    LogCapture log;
    std::string path = (temp.path / "frame.png").string();
    EXPECT_FALSE(PngEncoder::Write(MakeImage(2, 2, White), path));
    EXPECT_TRUE(log.Contains("Cannot write " + path + ": Is a directory"));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    EXPECT_EQ(TempFolder::Read(temp.path / "frame.png" / "inside"), "a folder of that name");
}

// Encoding depends on the pixels alone: the same frame always gives the same bytes.
TEST(PngEncoder, TheSameImageGivesTheSameBytes) {
    RgbImage image = MakeImage(97, 61, Shapes);
    // The second picture is built anew, so only the pixels are shared. Shapes depends on position
    // alone; Noise would give other pixels the second time.
    EXPECT_EQ(PngEncoder::Encode(image), PngEncoder::Encode(MakeImage(97, 61, Shapes)));
}

TEST(PngDecoder, RejectsACorruptedChunk) {
    std::vector<uint8_t> png = PngEncoder::Encode(MakeImage(8, 8, Gradient));
    // The signature takes 8 bytes, the IHDR chunk 25, and the IDAT length and type 8, so data
    // starts at 41. Flipping one bit at 45 leaves the chunk structure intact, and only the CRC can
    // reveal it.
    png[45] ^= 0x10;  // inside the IDAT data, after its length and type
    RgbImage decoded;
    std::string failure;
    EXPECT_FALSE(PngDecoder::Decode(png, decoded, failure));
    EXPECT_EQ(failure, "bad CRC in chunk IDAT");
}

}  // namespace
