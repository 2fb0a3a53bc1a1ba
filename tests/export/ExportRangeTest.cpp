// Exports parts of the bundled production with --from and --to: frames keep
// their numbers in the whole movie, a video holds the music of its part, and
// parts rendered by two processes at once join into the whole range again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ExportProgram.h"
#include "support/ImageDifference.h"
#include "export/PngFolderWriter.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using ExportProgram::ProductionFolder;

const int DeadlineSeconds = 600;
const int FramesPerSecond = 4;
const char Size[] = "64x36";
const int WidthPx = 64, HeightPx = 36;

double Entry(const std::string& probe, const std::string& key, size_t from = 0) {
    size_t at = probe.find(key + "=", from);
    EXPECT_NE(at, std::string::npos) << key << " in " << probe;
    return at == std::string::npos ? -1.0 : std::atof(probe.c_str() + at + key.size() + 1);
}

// The decoded frames of a video, each as an RgbImage.
std::vector<RgbImage> DecodeFrames(const fs::path& video, const TempFolder& temp) {
    std::string raw = (temp.path / "decoded.raw").string(), output;
    ChildResult decoded =
        RunChild("ffmpeg",
                 {"-loglevel", "error", "-i", video.string(), "-fps_mode", "passthrough", "-f",
                  "rawvideo", "-pix_fmt", "rgb24", raw},
                 temp.path.string(), {}, (temp.path / "decode.log").string(), 120, output);
    EXPECT_TRUE(decoded.exited && decoded.exitStatus == 0) << output;
    std::string bytes = TempFolder::Read(raw);
    const size_t frameBytes = static_cast<size_t>(WidthPx) * HeightPx * 3;
    std::vector<RgbImage> frames;
    for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        RgbImage image;
        image.widthPx = WidthPx;
        image.heightPx = HeightPx;
        image.pixels.assign(bytes.begin() + at, bytes.begin() + at + frameBytes);
        frames.push_back(image);
    }
    return frames;
}

// Beats 8 to 24 in two parts made at once, as two machines would, joined with
// ffmpeg's concat demuxer; the same range as PNG files is the reference.
TEST(ExportRanges, PartsMadeByTwoProcessesJoinIntoEveryFrameOnceInOrder) {
    TempFolder temp;
    fs::path first = temp.path / "part-1.mp4", second = temp.path / "part-2.mp4";
    ChildProcess one, two;
    ASSERT_TRUE(ExportProgram::Start(one,
                                     {"--size", Size, "--fps", std::to_string(FramesPerSecond),
                                      "--from", "8", "--to", "16", first.string()},
                                     ProductionFolder()));
    ASSERT_TRUE(ExportProgram::Start(two,
                                     {"--size", Size, "--fps", std::to_string(FramesPerSecond),
                                      "--from", "16", "--to", "24", second.string()},
                                     ProductionFolder()));
    for (ChildProcess* part : {&one, &two}) {
        ChildResult result = part->Wait(DeadlineSeconds);
        ExportProgram::ExpectNoSanitizerReport(part->Output());
        ASSERT_TRUE(result.exited && result.exitStatus == 0) << part->Output();
    }
    FrameSchedule schedule = ExportProgram::ScheduleFromLog(one.Output(), FramesPerSecond);
    FrameRange range = schedule.Range(8.0f, 24.0f);
    ASSERT_EQ(range.first, 16) << "beat 8 at 120 BPM is 4 s";
    ASSERT_EQ(range.Count(), 32);

    fs::path frames = temp.path / "frames";
    ExportRun reference =
        ExportProgram::Export({"--size", Size, "--fps", std::to_string(FramesPerSecond), "--from",
                               "8", "--to", "24", frames.string()},
                              ProductionFolder());
    ASSERT_EQ(reference.result.exitStatus, 0) << reference.log;
    // Numbered as in the whole movie: frame_000016.png to frame_000047.png.
    EXPECT_EQ(std::distance(fs::directory_iterator(frames), fs::directory_iterator()), 32);
    EXPECT_TRUE(fs::exists(frames / PngFolderWriter::FileName(range.first)));
    EXPECT_TRUE(fs::exists(frames / PngFolderWriter::FileName(range.end - 1)));

    // Each part holds the music of its own 4 seconds.
    for (const fs::path& part : {first, second}) {
        std::string probe =
            ExportProgram::Probe(part.string(), "stream=codec_type,duration,nb_read_frames");
        EXPECT_EQ(Entry(probe, "nb_read_frames"), 16.0) << probe;
        size_t audio = probe.find("codec_type=audio");
        ASSERT_NE(audio, std::string::npos) << probe;
        EXPECT_NEAR(Entry(probe, "duration", audio), 4.0, 0.1) << probe;
    }

    temp.Write("parts.txt", "file 'part-1.mp4'\nfile 'part-2.mp4'\n");
    std::string joinLog;
    ChildResult joined =
        RunChild("ffmpeg",
                 {"-loglevel", "error", "-f", "concat", "-safe", "0", "-i", "parts.txt", "-c",
                  "copy", "joined.mp4"},
                 temp.path.string(), {}, (temp.path / "join.log").string(), 120, joinLog);
    ASSERT_TRUE(joined.exited && joined.exitStatus == 0) << joinLog;

    std::vector<RgbImage> decoded = DecodeFrames(temp.path / "joined.mp4", temp);
    ASSERT_EQ(decoded.size(), 32u);
    std::vector<RgbImage> expected;
    for (int64_t frame = range.first; frame < range.end; ++frame)
        expected.push_back(
            ExportProgram::ReadPng((frames / PngFolderWriter::FileName(frame)).string()));
    // Each decoded frame is its own frame up to the encoder's loss, and no
    // neighbour is nearer: nothing repeated, missing or swapped.
    for (size_t k = 0; k < decoded.size(); ++k) {
        double own = ImageDifference::Between(decoded[k], expected[k]).meanChannelDifference;
        EXPECT_LT(own, 4.0) << "frame " << range.first + static_cast<int64_t>(k);
        for (size_t other : {k - 1, k + 1}) {
            if (other >= decoded.size()) continue;
            EXPECT_LE(own,
                      ImageDifference::Between(decoded[k], expected[other]).meanChannelDifference)
                << "frame " << range.first + static_cast<int64_t>(k) << " looks like frame "
                << range.first + static_cast<int64_t>(other);
        }
    }
}

TEST(ExportRanges, ARangeWithoutFramesFails) {
    TempFolder temp;
    ExportRun run = ExportProgram::Export(
        {"--size", Size, "--from", "100000", (temp.path / "frames").string()}, ProductionFolder());
    EXPECT_EQ(run.result.exitStatus, 1) << run.log;
    EXPECT_NE(run.log.find("No frame of the movie"), std::string::npos) << run.log;
}

}  // namespace
