/*
 * Checks FfmpegPipe both by its argument lists, without starting ffmpeg, and by real encodes in a
 * temporary folder that ffprobe and ffmpeg read back. Settings and Flat supply a small job and
 * single-coloured frames. A successful run goes through Start, WriteFrame for each frame and
 * Finish. The failure tests break that path at one step and check the return values, the log or
 * what is left on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "support/TempFolder.h"
#include "export/FfmpegPipe.h"
#include "export/VideoContainer.h"
#include "support/ChildProcess.h"
#include "support/LogCapture.h"

namespace {

namespace fs = std::filesystem;

// True when part occurs as one unbroken run. This matters because ffmpeg applies options to the
// next file named, so a value must follow its option and both must precede their -i. An empty part
// matches any non-empty list.
bool HasSequence(const std::vector<std::string>& arguments, const std::vector<std::string>& part) {
    return std::search(arguments.begin(), arguments.end(), part.begin(), part.end()) !=
           arguments.end();
}

VideoSettings Settings(const std::string& output, const std::string& audio) {
    VideoSettings settings;
    settings.outputPath = output;
    settings.widthPx = 64;
    settings.heightPx = 36;
    settings.framesPerSecond = 24;
    settings.audioPath = audio;
    // Half a second at 24 frames per second is 12 frames, the number that
    // HoldsEveryFrameAndTheMusic writes.
    settings.durationSeconds = 0.5;
    return settings;
}

TEST(FfmpegPipe, ArgumentsDescribeTheRawFramesAndCutTheMusic) {
    std::vector<std::string> arguments =
        FfmpegPipe::Arguments(Settings("out/capture.mp4", "demo.mp3"), "file:out/capture.mp4.part");
    EXPECT_TRUE(HasSequence(arguments, {"-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size",
                                        "64x36", "-framerate", "24", "-i", "pipe:0"}));
    // Placed before -i, -t limits how much of the music is read. The file: prefix keeps ffmpeg
    // from taking a name with a colon for a protocol.
    EXPECT_TRUE(HasSequence(arguments, {"-t", "0.500000", "-i", "file:demo.mp3"}));
    EXPECT_TRUE(HasSequence(arguments, {"-map", "0:v:0", "-map", "1:a:0"}));
    EXPECT_TRUE(HasSequence(arguments, VideoCodecArguments(Mp4)));
    EXPECT_TRUE(HasSequence(arguments, AudioCodecArguments(Mp4)));
    EXPECT_FALSE(HasSequence(arguments, {"-ss"})) << "a whole movie's music starts at 0";
    // Written under the unfinished name, so the container is named explicitly.
    EXPECT_TRUE(HasSequence(arguments, {"-f", "mp4", "file:out/capture.mp4.part"}));
    EXPECT_EQ(arguments.back(), "file:out/capture.mp4.part");
}

TEST(FfmpegPipe, APartOfTheMovieGetsTheMusicOfItsTimeSpan) {
    VideoSettings settings = Settings("part.mkv", "demo.mp3");
    settings.audioStartSeconds = 12.25;
    settings.durationSeconds = 4.0;
    std::vector<std::string> arguments = FfmpegPipe::Arguments(settings, "pipe:1");
    // With -ss also before -i, the music is read from 12.25 s to 16.25 s.
    EXPECT_TRUE(
        HasSequence(arguments, {"-ss", "12.250000", "-t", "4.000000", "-i", "file:demo.mp3"}));
    // A pipe has no ending to tell the container by, so it has to come from outputPath, here
    // part.mkv.
    EXPECT_TRUE(HasSequence(arguments, {"-f", "matroska", "pipe:1"}));
}

TEST(FfmpegPipe, WithoutMusicTheVideoHasNoAudioStream) {
    std::vector<std::string> arguments =
        FfmpegPipe::Arguments(Settings("capture.webm", ""), "file:capture.webm.part");
    // Without music there is no second input, and mapping 1:a:0 would make ffmpeg fail.
    EXPECT_FALSE(HasSequence(arguments, {"-map", "1:a:0"}));
    EXPECT_FALSE(HasSequence(arguments, AudioCodecArguments(Webm)));
    EXPECT_TRUE(HasSequence(arguments, VideoCodecArguments(Webm)));
}

TEST(VideoContainer, IsChosenByTheExactEnding) {
    EXPECT_EQ(VideoContainerOf("a.mp4"), Mp4);
    EXPECT_EQ(VideoContainerOf("dir.mkv/a.mkv"), Mkv);
    EXPECT_EQ(VideoContainerOf(".webm"), Webm);
    // Only the last ending counts, and its case matters. -1 stands for no container and yields an
    // empty list of codec arguments.
    EXPECT_EQ(VideoContainerOf("a.webm.png"), -1);
    EXPECT_EQ(VideoContainerOf("a.Mkv"), -1);
    EXPECT_TRUE(VideoCodecArguments(-1).empty());
}

RgbImage Flat(int widthPx, int heightPx, uint8_t r, uint8_t g, uint8_t b) {
    RgbImage image;
    image.widthPx = widthPx;
    image.heightPx = heightPx;
    // Three bytes per pixel, so a 64 x 36 frame holds 6912.
    for (int i = 0; i < widthPx * heightPx; ++i) image.pixels.insert(image.pixels.end(), {r, g, b});
    return image;
}

std::string RunTool(const std::string& program, const std::vector<std::string>& arguments,
                    const TempFolder& temp) {
    std::string output;
    ChildResult result = RunChild(program, arguments, temp.path.string(), {},
                                  (temp.path / (program + ".log")).string(), 120, output);
    EXPECT_TRUE(result.exited && result.exitStatus == 0) << program << ": " << output;
    return output;
}

// The parameter is the file ending with its dot, which chooses the container.
class EncodedVideo : public ::testing::TestWithParam<const char*> {};

// Twelve frames, red then blue, with the bundled music cut to their half second.
TEST_P(EncodedVideo, HoldsEveryFrameAndTheMusic) {
    TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    std::string output = (temp.path / (std::string("capture") + GetParam())).string();
    FfmpegPipe pipe;
    ASSERT_TRUE(
        pipe.Start(Settings(output, std::string(CADENCE_SOURCE_DIR) + "/production/demo.mp3")));
    for (int frame = 0; frame < 12; ++frame)
        ASSERT_TRUE(
            pipe.WriteFrame(frame, frame < 6 ? Flat(64, 36, 255, 0, 0) : Flat(64, 36, 0, 0, 255)));
    EXPECT_FALSE(std::filesystem::exists(output)) << "named only once complete";
    ASSERT_TRUE(pipe.Finish());
    EXPECT_FALSE(std::filesystem::exists(output + ".part"));

    std::string streams = RunTool("ffprobe",
                                  {"-v", "error", "-count_frames", "-show_entries",
                                   "stream=codec_type,width,height,nb_read_frames:format=duration",
                                   "-of", "default=nw=1", output},
                                  temp);
    // One search covers the size and the frame count because ffprobe prints a stream's fields
    // together in its own order, whatever order they are requested in.
    EXPECT_NE(streams.find("codec_type=video\nwidth=64\nheight=36\nnb_read_frames=12"),
              std::string::npos)
        << streams;
    EXPECT_NE(streams.find("codec_type=audio"), std::string::npos) << streams;
    size_t durationAt = streams.find("duration=");
    ASSERT_NE(durationAt, std::string::npos);
    // 9 is the length of "duration=". Only the container's duration is requested, so the first
    // match is the right one. The tolerance leaves room for audio packets that do not end exactly
    // at half a second.
    EXPECT_NEAR(std::atof(streams.c_str() + durationAt + 9), 0.5, 0.1);

    // Colours come back in their channels: red first, blue last.
    std::string raw = (temp.path / "frames.raw").string();
    // passthrough stops ffmpeg from repeating or dropping frames to even out the timing, so the
    // size of the raw file proves the frame count: 12 times 6912 is 82944 bytes.
    RunTool("ffmpeg",
            {"-loglevel", "error", "-i", output, "-fps_mode", "passthrough", "-f", "rawvideo",
             "-pix_fmt", "rgb24", raw},
            temp);
    std::string pixels = TempFolder::Read(raw);
    ASSERT_EQ(pixels.size(), 12u * 64 * 36 * 3);
    auto channel = [&](int frame, int c) {
        // Reads the pixel at column 32, row 18, the middle of the picture, 3552 bytes into its
        // frame. The cast is needed where char is signed: 255 would otherwise read as -1.
        return static_cast<uint8_t>(pixels[frame * 64 * 36 * 3 + (18 * 64 + 32) * 3 + c]);
    };
    // The limits are loose because the encoding is lossy, yet swapped red and blue channels would
    // miss them clearly.
    EXPECT_GT(channel(0, 0), 200);
    EXPECT_LT(channel(0, 2), 50);
    EXPECT_LT(channel(11, 0), 50);
    EXPECT_GT(channel(11, 2), 200);
}

// Skips the dot, since googletest allows only letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(FfmpegPipe, EncodedVideo, ::testing::Values(".mp4", ".mkv", ".webm"),
                         [](const auto& info) { return std::string(info.param + 1); });

// Points PATH at an empty folder while alive.
class PathWithoutPrograms {
public:
    explicit PathWithoutPrograms(const std::string& folder) {
        const char* path = std::getenv("PATH");
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        saved = path ? path : "";
        setenv("PATH", folder.c_str(), 1);
    }
    ~PathWithoutPrograms() { setenv("PATH", saved.c_str(), 1); }

private:
    std::string saved;
};

TEST(FfmpegPipe, AMissingFfmpegIsReportedAtStart) {
    TempFolder temp;
    LogCapture log;
    FfmpegPipe pipe;
    {
        // The inner block limits the change to Start, and PATH is back before the remaining checks
        // and later tests.
        PathWithoutPrograms path(temp.path.string());
        EXPECT_FALSE(pipe.Start(Settings((temp.path / "a.mp4").string(), "")));
    }
    EXPECT_TRUE(log.Contains(
        "Cannot start ffmpeg: No such file or directory (install Debian's ffmpeg package)"));
    EXPECT_FALSE(pipe.WriteFrame(0, Flat(64, 36, 0, 0, 0)));
}

TEST(FfmpegPipe, AnOutputThatCannotBeMadeFailsAtStart) {
    TempFolder temp;
    LogCapture log;
    FfmpegPipe pipe;
    std::string output = (temp.path / "missing" / "a.mp4").string();
    EXPECT_FALSE(pipe.Start(Settings(output, "")));
    EXPECT_TRUE(log.Contains("Cannot write " + output + ": No such file or directory"));
    EXPECT_FALSE(pipe.WriteFrame(0, Flat(64, 36, 0, 0, 0)));
}

// The output's folder goes away while ffmpeg encodes: ffmpeg fails, or the
// finished video cannot be named; either way the video fails and no file stays.
TEST(FfmpegPipe, AVideoWhoseFolderVanishesFailsAndLeavesNoFile) {
    TempFolder temp;
    LogCapture log;
    FfmpegPipe pipe;
    fs::path folder = temp.path / "videos";
    fs::create_directories(folder);
    ASSERT_TRUE(pipe.Start(Settings((folder / "a.mp4").string(), "")));
    // Removed only after Start has succeeded; a folder missing earlier would already fail there,
    // as in the test above.
    fs::remove_all(folder);
    // ffmpeg may quit before reading everything: later writes then fail.
    for (int frame = 0; frame < 200; ++frame)
        if (!pipe.WriteFrame(frame, Flat(64, 36, 0, 0, 0))) break;
    // The loop accepts both early and late failure, so Finish has to give the verdict even when
    // all 200 writes went through.
    EXPECT_FALSE(pipe.Finish());
    EXPECT_GE(log.CountAt(Error), 1u);
    EXPECT_TRUE(fs::is_empty(temp.path));
}

// Dropped without Finish (an export that failed elsewhere): no file is left.
TEST(FfmpegPipe, AnAbandonedVideoLeavesNoFile) {
    TempFolder temp;
    LogCapture log;
    std::string output = (temp.path / "a.mkv").string();
    {
        // The block ends the pipe's life before the folder is checked, so the cleanup must happen
        // in its destructor.
        FfmpegPipe pipe;
        ASSERT_TRUE(pipe.Start(Settings(output, "")));
        for (int frame = 0; frame < 30; ++frame)
            ASSERT_TRUE(pipe.WriteFrame(frame, Flat(64, 36, 0, 0, 0)));
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp.path));
}

TEST(FfmpegPipe, RefusesAFrameOfAnotherSize) {
    TempFolder temp;
    LogCapture log;
    FfmpegPipe pipe;
    ASSERT_TRUE(pipe.Start(Settings((temp.path / "a.mkv").string(), "")));
    // Raw video has no frame boundaries: these 3456 bytes in place of 6912 would shift every later
    // frame. The refusal must therefore come before anything is written, which is why frame 3 can
    // be sent again at the right size and the video still finishes.
    EXPECT_FALSE(pipe.WriteFrame(3, Flat(32, 36, 0, 0, 0)));
    EXPECT_TRUE(log.Contains("Frame 3 is 32 x 36, the video 64 x 36"));
    EXPECT_TRUE(pipe.WriteFrame(3, Flat(64, 36, 0, 0, 0)));
    EXPECT_TRUE(pipe.Finish());
}

}  // namespace
