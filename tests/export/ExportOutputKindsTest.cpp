// Runs the built cadence-export into every kind of node an OUTPUT can name: the
// node keeps its kind, the picture or video lands where it belongs, and a
// failure exits 1 with its reason and never says it wrote anything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ExportProgram.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TextCount.h"
#include "support/TestProduction.h"

namespace fs = std::filesystem;

namespace {

using ExportProgram::Export;

// The size and beat are repeated elsewhere: the messages in StillCases say "beat 1" and the test
// expects a picture of 32 by 18. Change them together. The output is missing here because each
// case appends its own.
const std::vector<std::string> StillArguments = {"--size", "32x18", "--beat", "1"};

// Makes a character device node, which usually takes root rights. On failure errno is left set for
// the skip message of the caller. On Linux, major 1 with minor 3 is the null device, and with
// minor 7 the one that reports a full disk on every write.
bool MakeDevice(const fs::path& path, unsigned major, unsigned minor) {
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0;
}

// How the picture leaves the export.
enum class Reader { None, NamedPipe, StandardOutput };

// One kind of node to export a still into, with the outcome expected of it. The node is always
// called "out", so the rows differ only in what that name leads to and in who reads it.
struct StillCase {
    const char* name;
    // Makes what "out" names in the outputs folder; false: the case cannot run here.
    std::function<bool(const fs::path& folder)> make;
    // NamedPipe makes the test start a reader before the export; StandardOutput makes it pass "-"
    // instead of the path of "out".
    Reader reader;
    int exitStatus;
    const char* message;  // in the log, "PATH" standing for the output's path
    // The type of "out" itself, with links not followed. It is not compared for StandardOutput,
    // where "out" is never made.
    fs::file_type kindAfter;
    // Null where no picture can be read back: the devices and the folder.
    const char* landsIn;  // the file (relative) that holds the picture afterwards, if any
};

const StillCase StillCases[] = {
    {"Missing", [](const fs::path&) { return true; }, Reader::None, 0,
     "Wrote the frame at beat 1 to PATH", fs::file_type::regular, "out"},
    {"RegularFile",
     [](const fs::path& folder) {
         // The temporary stream closes at the end of this statement, so the old text is in the
         // file before the export starts and has to be replaced by the picture.
         return static_cast<bool>(std::ofstream(folder / "out") << "old");
     },
     Reader::None, 0, "Wrote the frame at beat 1 to PATH", fs::file_type::regular, "out"},
    {"SymlinkToAFile",
     [](const fs::path& folder) {
         std::ofstream(folder / "target.png") << "old";
         // A relative target is resolved from the link's own folder, so the picture belongs in
         // outputs/target.png while "out" stays a link.
         fs::create_symlink("target.png", folder / "out");
         return true;
     },
     Reader::None, 0, "Wrote the frame at beat 1 to PATH", fs::file_type::symlink, "target.png"},
    {"SymlinkChain",
     [](const fs::path& folder) {
         std::ofstream(folder / "target.png") << "old";
         fs::create_symlink("target.png", folder / "hop");
         // Two steps, from "out" to "hop" to "target.png". Resolving just one of them would put
         // the picture in place of "hop" and leave the old text in the target.
         fs::create_symlink("hop", folder / "out");
         return true;
     },
     Reader::None, 0, "Wrote the frame at beat 1 to PATH", fs::file_type::symlink, "target.png"},
    {"DanglingSymlink",
     [](const fs::path& folder) {
         // Nothing exists at "made.png" yet: the export has to create it through the link, and
         // still names "out" in its message.
         fs::create_symlink("made.png", folder / "out");
         return true;
     },
     Reader::None, 0, "Wrote the frame at beat 1 to PATH", fs::file_type::symlink, "made.png"},
    {"NamedPipeWithAReader",
     [](const fs::path& folder) {
         // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value, which a
         // lambda returning bool does not allow.
         EXPECT_EQ(mkfifo((folder / "out").c_str(), 0600), 0);
         return true;  // only a device may be beyond this machine's permissions
     },
     Reader::NamedPipe, 0, "Wrote the frame at beat 1 to PATH", fs::file_type::fifo, "got.png"},
    {"DeviceLikeDevNull", [](const fs::path& folder) { return MakeDevice(folder / "out", 1, 3); },
     Reader::None, 0, "Wrote the frame at beat 1 to PATH", fs::file_type::character, nullptr},
    {"DeviceLikeDevFull", [](const fs::path& folder) { return MakeDevice(folder / "out", 1, 7); },
     Reader::None, 1, "Cannot write PATH: No space left on device", fs::file_type::character,
     nullptr},
    {"StandardOutputPiped", [](const fs::path&) { return true; }, Reader::StandardOutput, 0,
     "Wrote the frame at beat 1 to -", fs::file_type::not_found, "got.png"},
    {"Folder",
     [](const fs::path& folder) {
         fs::create_directories(folder / "out");
         return true;
     },
     Reader::None, 1, "Cannot write PATH: it is a folder, not a file", fs::file_type::directory,
     nullptr},
};

// Replaces the first "PATH" only. With /tmp/x/pipe as the path, "PATH.mp4" becomes
// /tmp/x/pipe.mp4, while text without the word, such as "-", comes back unchanged.
std::string WithPath(std::string text, const std::string& path) {
    size_t at = text.find("PATH");
    if (at != std::string::npos) text.replace(at, 4, path);
    return text;
}

class StillOutputKinds : public ::testing::TestWithParam<StillCase> {};

// Makes the node in a fresh outputs folder, exports one frame into it, then compares the exit
// status, the log, the node's type and, where there is one, the picture. The production lies in a
// folder of its own, so nothing but the case's files is in outputs.
TEST_P(StillOutputKinds, KeepTheirKindAndGetThePicture) {
    const StillCase& kase = GetParam();
    TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    TestProduction::Write(temp, "production");
    fs::path outputs = temp.path / "outputs";
    fs::create_directories(outputs);
    // The skip message reads errno, so nothing that might change it may come between the failed
    // mknod and this point.
    if (!kase.make(outputs))
        GTEST_SKIP() << "mknod is not permitted here (" << std::strerror(errno)
                     << "), so the character device cases cannot run";
    std::string output = (outputs / "out").string();
    std::string production = (temp.path / "production").string();
    std::vector<std::string> arguments = StillArguments;

    ExportRun run;
    if (kase.reader == Reader::StandardOutput) {
        arguments.push_back("-");
        run = ExportProgram::ExportPiped(arguments, production, (outputs / "got.png").string());
    } else {
        arguments.push_back(output);
        // Declared outside the condition because the reader has to live until the export has
        // ended.
        ChildProcess reader;
        if (kase.reader == Reader::NamedPipe) {
            // Opening a pipe for writing normally waits until someone opens it for reading, and
            // Export returns only when the run is over. The reader therefore has to be started
            // first; it copies what it gets into got.png.
            ASSERT_TRUE(reader.Start("cat", {output}, outputs.string(), {},
                                     (outputs / "got.png").string()));
        }
        run = Export(arguments, production);
        if (kase.reader == Reader::NamedPipe) {
            // cat ends only once the writing end is closed, so its normal exit within the minute
            // shows that the export did not leave the pipe open.
            ChildResult read = reader.Wait(60);
            EXPECT_TRUE(read.exited && read.exitStatus == 0) << "the reader got its end of file";
        }
    }
    EXPECT_EQ(run.result.exitStatus, kase.exitStatus) << run.log;
    EXPECT_NE(run.log.find(WithPath(kase.message, output)), std::string::npos) << run.log;
    if (kase.exitStatus != 0) {
        EXPECT_EQ(run.log.find("Wrote"), std::string::npos) << run.log;
    }
    if (kase.reader != Reader::StandardOutput) {
        // symlink_status looks at the link itself; fs::status would report the file behind it, and
        // a link replaced by a regular file would go unnoticed.
        EXPECT_EQ(fs::symlink_status(outputs / "out").type(), kase.kindAfter);
    }
    if (kase.landsIn) {
        // Reading it as a PNG of the requested size also shows that the "old" text some cases put
        // there is gone.
        RgbImage picture = ExportProgram::ReadPng((outputs / kase.landsIn).string());
        EXPECT_EQ(picture.widthPx, 32);
        EXPECT_EQ(picture.heightPx, 18);
    }
    // Walks the entire temporary folder, so an unfinished file is found beside a link's target as
    // well as beside "out".
    for (const auto& entry : fs::recursive_directory_iterator(temp.path))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

// gtest takes these names as parts of test names, so they have to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(ExportOutputKinds, StillOutputKinds, ::testing::ValuesIn(StillCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard output carries the PNG file's bytes and nothing else: the same
// bytes as the file of the same frame.
TEST(ExportOutputKinds, AStillOfTheBundledProductionPipedFromStandardOutput) {
    TempFolder temp;
    std::string piped = (temp.path / "piped.png").string(),
                file = (temp.path / "file.png").string();
    ExportRun run = ExportProgram::ExportPiped({"--size", "64x36", "--beat", "10", "-"},
                                               ExportProgram::ProductionFolder(), piped);
    ASSERT_EQ(run.result.exitStatus, 0) << run.log;
    EXPECT_NE(run.log.find("Wrote the frame at beat 10 to -"), std::string::npos) << run.log;
    // A second run draws the same frame into a file. The comparison below therefore also relies on
    // two runs giving identical bytes.
    run = Export({"--size", "64x36", "--beat", "10", file}, ExportProgram::ProductionFolder());
    ASSERT_EQ(run.result.exitStatus, 0) << run.log;
    // Two empty files would compare equal, so the file must hold something for the next check to
    // mean anything.
    EXPECT_FALSE(TempFolder::Read(file).empty());
    EXPECT_EQ(TempFolder::Read(piped), TempFolder::Read(file));
}

// A video into a named pipe and into standard output, as a player reading it
// live would take it: Matroska streams.
TEST(ExportOutputKinds, AMatroskaVideoStreamsIntoANamedPipe) {
    TempFolder temp;
    TestProduction::Write(temp, "production");
    fs::path fifo = temp.path / "live.mkv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ChildProcess reader;
    // Started before the export for the same reason as in the still cases: the writer would
    // otherwise wait for a reader.
    ASSERT_TRUE(reader.Start("cat", {fifo.string()}, temp.path.string(), {},
                             (temp.path / "got.mkv").string()));
    ExportRun run = Export({"--size", "32x18", "--fps", "10", fifo.string()},
                           (temp.path / "production").string());
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    EXPECT_TRUE(reader.Wait(60).exited);
    EXPECT_TRUE(fs::is_fifo(fifo));
    std::string streams = ExportProgram::Probe((temp.path / "got.mkv").string(),
                                               "stream=codec_type,width,height,nb_read_frames");
    // The 11 frames follow from the length of the test production at 10 frames a second, so
    // changing either changes this number.
    EXPECT_NE(streams.find("codec_type=video\nwidth=32\nheight=18\nnb_read_frames=11"),
              std::string::npos)
        << streams;
}

TEST(ExportOutputKinds, AVideoNamedByItsContainerStreamsToStandardOutput) {
    TempFolder temp;
    TestProduction::Write(temp, "production");
    std::string got = (temp.path / "got.webm").string();
    // "-" has no ending to tell the format, so --container both chooses WebM and makes this a
    // video; a bare "-" would ask for a folder of frames, which RefusedCases shows being refused.
    ExportRun run =
        ExportProgram::ExportPiped({"--size", "32x18", "--fps", "10", "--container", "webm", "-"},
                                   (temp.path / "production").string(), got);
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    std::string streams = ExportProgram::Probe(got, "stream=codec_name,width,height");
    EXPECT_NE(streams.find("codec_name=vp9\nwidth=32\nheight=18"), std::string::npos) << streams;
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;  // "PATH" stands for a named pipe in a temporary folder
    const char* message;
};

// The ending decides which refusal applies: "PATH.mp4" asks for a video, while "PATH" has no video
// ending and so asks for a folder of frames. For standard output, --container takes the place of
// the ending.
const RefusedCase RefusedCases[] = {
    {"Mp4IntoANamedPipe",
     {"PATH.mp4"},
     "Cannot write MP4 video to PATH.mp4, which is a named pipe: MP4 cannot be streamed (its "
     "index is written last); Matroska (.mkv or --container mkv) and WebM (.webm or --container "
     "webm) can"},
    {"Mp4ToStandardOutput",
     {"--container", "mp4", "-"},
     "Cannot write MP4 video to -, which is standard output: MP4 cannot be streamed"},
    {"FramesIntoANamedPipe",
     {"PATH"},
     "Cannot write frames into PATH: it is a named pipe, not a folder"},
    {"FramesToStandardOutput",
     {"-"},
     "Cannot write a folder of frames to standard output: export one frame with --beat B, or a "
     "video with --container mkv or --container webm"},
};

class RefusedOutputs : public ::testing::TestWithParam<RefusedCase> {};

// Refused before anything loads or opens: no reader is needed, the pipe stays.
TEST_P(RefusedOutputs, FailBeforeTheProductionLoads) {
    TempFolder temp;
    std::string path = (temp.path / "pipe").string();
    // Both pipes are made for every row, although a row names one at most, so the checks at the
    // end are the same for all. Neither has a reader, so an export that opened one to write would
    // normally wait until the test timed out or was stopped.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((path + ".mp4").c_str(), 0600), 0);
    std::vector<std::string> arguments = {"--size", "32x18"};
    for (const std::string& argument : GetParam().arguments)
        arguments.push_back(WithPath(argument, path));
    // The folder given as the production holds only the two pipes. The expected message can
    // therefore appear only if the output is judged before the production is needed.
    ExportRun run = Export(arguments, temp.path.string());
    EXPECT_EQ(run.result.exitStatus, 1) << run.log;
    EXPECT_NE(run.log.find(WithPath(GetParam().message, path)), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Window open"), std::string::npos) << run.log;
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_TRUE(fs::is_fifo(path + ".mp4"));
}

INSTANTIATE_TEST_SUITE_P(ExportOutputKinds, RefusedOutputs, ::testing::ValuesIn(RefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });


// Named pipes among the stubs and as the music (as an archive can carry them):
// the export starts, names each once and makes a silent video.
TEST(ExportInputKinds, PipesInTheProductionAreSkippedWithoutWaiting) {
    TempFolder temp;
    TestProduction::Write(temp, "production");
    fs::path production = temp.path / "production";
    // Nobody ever writes to these pipes, so an ordinary open for reading would wait forever. That
    // the export ends at all shows that it looks at the type of a file first.
    ASSERT_EQ(mkfifo((production / "engine/main/extra.shader").c_str(), 0600), 0);
    // mkfifo fails when the name is taken, so this also asserts that the test production brings no
    // music of its own.
    ASSERT_EQ(mkfifo((production / "demo.mp3").c_str(), 0600), 0);
    std::string video = (temp.path / "silent.mkv").string();
    ExportRun run = Export({"--size", "32x18", "--fps", "10", video}, production.string());
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    // Counted rather than searched for, because a message repeated by a second pass over the files
    // would still be found.
    EXPECT_EQ(CountOf(run.log,
                      "Ignoring engine/main/extra.shader: it is a named pipe, not a "
                      "regular file"),
              1u)
        << run.log;
    EXPECT_EQ(CountOf(run.log, "Ignoring demo.mp3: it is a named pipe, not a regular file"), 1u)
        << run.log;
    EXPECT_NE(run.log.find("No demo.mp3: the video will be silent"), std::string::npos) << run.log;
    std::string streams = ExportProgram::Probe(video, "stream=codec_type");
    // Compared whole: an audio stream would add a line of its own, which a search for the video
    // line would miss.
    EXPECT_EQ(streams, "codec_type=video\n");
}

}  // namespace
