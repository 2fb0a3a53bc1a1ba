// Stops the built cadence-export with SIGINT and SIGTERM in the middle of an
// export, and makes its encoder fail: what is left is either a complete,
// playable output holding the frames done or nothing, never a half-written file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <thread>

#include "ExportProgram.h"
#include "export/PngFolderWriter.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using ExportProgram::ProductionFolder;

const int DeadlineSeconds = 300;

// Waits until the export's progress (a plain line every few seconds when its
// error output is not a terminal) counts a frame done: it is then in the
// middle of its frames, however slow the machine. False at the deadline or
// when the export ended first.
bool WaitForFramesDone(ChildProcess& child) {
    const std::regex frameDone("(^|\n)frame [1-9][0-9]*/");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(DeadlineSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!child.WaitForOutput("frame ", DeadlineSeconds)) return false;
        if (std::regex_search(child.Output(), frameDone)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Files whose names end in ".part", anywhere below folder.
std::vector<std::string> UnfinishedFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".part") names.push_back(entry.path().string());
    return names;
}

struct InterruptCase {
    const char* name;
    const char* output;  // in a temporary folder
    int signal;
    int exitStatus;
};

const InterruptCase InterruptCases[] = {
    {"FolderBySigint", "frames", SIGINT, 130},
    {"FolderBySigterm", "frames", SIGTERM, 143},
    {"VideoBySigint", "capture.mp4", SIGINT, 130},
    {"VideoBySigterm", "capture.mkv", SIGTERM, 143},
};

class InterruptedExports : public ::testing::TestWithParam<InterruptCase> {};

// Many frames at 30 a second: the signal always comes while they render.
TEST_P(InterruptedExports, StopAfterTheFrameInProgressWithTheFramesDoneKept) {
    const InterruptCase& c = GetParam();
    TempFolder temp;
    fs::path output = temp.path / c.output;
    ChildProcess child;
    ASSERT_TRUE(ExportProgram::Start(child, {"--size", "64x36", "--fps", "30", output.string()},
                                     ProductionFolder()));
    ASSERT_TRUE(WaitForFramesDone(child)) << child.Output();
    child.Signal(c.signal);
    ChildResult result = child.Wait(DeadlineSeconds);
    std::string log = child.Output();
    ExportProgram::ExpectNoSanitizerReport(log);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << log;
    EXPECT_EQ(result.exitStatus, c.exitStatus) << log;

    long long done = -1, total = -1;
    size_t at = log.find("Interrupted after ");
    ASSERT_NE(at, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + at, "Interrupted after %lld of %lld frames", &done, &total),
              2);
    ASSERT_GE(done, 1) << log;
    EXPECT_LT(done, total);
    EXPECT_NE(
        log.find("Interrupted after " + std::to_string(done) + " of " + std::to_string(total) +
                 " frames: " + output.string() + " holds frames 0 to " + std::to_string(done - 1)),
        std::string::npos)
        << log;
    EXPECT_TRUE(UnfinishedFiles(temp.path).empty());

    if (fs::is_directory(output)) {
        size_t files = std::distance(fs::directory_iterator(output), fs::directory_iterator());
        EXPECT_EQ(files, static_cast<size_t>(done));
        for (long long frame = 0; frame < done; ++frame) {
            RgbImage image =
                ExportProgram::ReadPng((output / PngFolderWriter::FileName(frame)).string());
            EXPECT_EQ(image.widthPx, 64) << "frame " << frame;
        }
    } else {
        std::string probe =
            ExportProgram::Probe(output.string(), "stream=codec_type,nb_read_frames");
        EXPECT_NE(probe.find("codec_type=video\nnb_read_frames=" + std::to_string(done) + "\n"),
                  std::string::npos)
            << probe;
    }
}

INSTANTIATE_TEST_SUITE_P(ExportEndToEnd, InterruptedExports, ::testing::ValuesIn(InterruptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A second Ctrl-C does not wait for the video to be closed; nothing is left.
TEST(ExportEndToEnd, ASecondSigintEndsAtOnceAndLeavesNoFile) {
    TempFolder temp;
    fs::path output = temp.path / "capture.mp4";
    ChildProcess child;
    // Large frames, so both signals come within one frame.
    ASSERT_TRUE(ExportProgram::Start(child, {"--size", "640x360", "--fps", "30", output.string()},
                                     ProductionFolder()));
    ASSERT_TRUE(WaitForFramesDone(child)) << child.Output();
    child.Signal(SIGINT);
    // Apart, so that the two are not merged into one pending signal.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    child.Signal(SIGINT);
    ChildResult result = child.Wait(DeadlineSeconds);
    std::string log = child.Output();
    EXPECT_FALSE(result.exited) << "exit status " << result.exitStatus << "\n" << log;
    EXPECT_EQ(result.signal, SIGINT) << log;
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(UnfinishedFiles(temp.path).empty());
}

// Stands in for ffmpeg: writes a little of its output file, reads a little, and
// fails. Only "file:" outputs are written: the music check's "-" is standard output.
const char FailingEncoder[] =
    "#!/bin/sh\n"
    "for last; do :; done\n"
    "case \"$last\" in file:*) echo partial > \"${last#file:}\" ;; esac\n"
    "head -c 100000 > /dev/null\n"
    "echo 'encoder gave up' >&2\n"
    "exit 1\n";

TEST(ExportEndToEnd, AFailingEncoderLeavesNoFileAndSaysWhatFailed) {
    TempFolder temp;
    temp.Write("bin/ffmpeg", FailingEncoder);
    fs::permissions(temp.path / "bin" / "ffmpeg", fs::perms::owner_all);
    fs::path output = temp.path / "capture.mp4";
    ExportRun run = ExportProgram::Export(
        {"--size", "64x36", "--fps", "2", output.string()}, ProductionFolder(),
        {{"PATH", (temp.path / "bin").string() + ":/usr/bin:/bin"}});
    EXPECT_EQ(run.result.exitStatus, 1) << run.log;
    EXPECT_NE(run.log.find("encoder gave up"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("ffmpeg failed with exit status 1"), std::string::npos) << run.log;
    EXPECT_NE(
        run.log.find("The video " + output.string() +
                     " was not made; removed its unfinished file " + output.string() + ".part"),
        std::string::npos)
        << run.log;
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(UnfinishedFiles(temp.path).empty());
}

// A finished video replaces an older one only once it is complete.
TEST(ExportEndToEnd, AFailedVideoKeepsTheEarlierOneOfThatName) {
    TempFolder temp;
    temp.Write("bin/ffmpeg", FailingEncoder);
    fs::permissions(temp.path / "bin" / "ffmpeg", fs::perms::owner_all);
    temp.Write("capture.mkv", "an earlier video");
    ExportRun run = ExportProgram::Export(
        {"--size", "64x36", "--fps", "2", (temp.path / "capture.mkv").string()}, ProductionFolder(),
        {{"PATH", (temp.path / "bin").string() + ":/usr/bin:/bin"}});
    EXPECT_EQ(run.result.exitStatus, 1) << run.log;
    EXPECT_EQ(TempFolder::Read(temp.path / "capture.mkv"), "an earlier video");
}

}  // namespace
