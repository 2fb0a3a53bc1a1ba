// Runs the built cadence-export on the bundled production and on broken set-ups,
// and checks its exit status, its messages and the files it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "ExportProgram.h"
#include "support/TempFolder.h"
#include "support/TextCount.h"
#include "export/FrameSchedule.h"
#include "export/PngFolderWriter.h"

namespace fs = std::filesystem;

namespace {

using ExportProgram::Export;
using ExportProgram::ProductionFolder;
using ExportProgram::ReadPng;
using ExportProgram::ScheduleFromLog;

// One bad command line and a piece of the message it must produce. The name becomes the end of the
// test's name, so it has to be unique in the table and made of letters and digits only.
struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

// Most rows hold one bad value. OddVideo and ContainerOfAStill instead combine parts that are
// acceptable alone: 99x99 is refused because the output is a video, and a container is refused
// because --beat asks for a single frame.
const ArgumentCase ArgumentCases[] = {
    {"NoOutput", {"--fps", "30"}, "No OUTPUT given"},
    {"BadSize", {"--size", "big", "out"}, "Invalid size \"big\": expected WxH"},
    {"BadFps", {"--fps", "0", "out"}, "Invalid frame rate \"0\""},
    {"BadBeat", {"--beat", "soon", "a.png"}, "Invalid beat \"soon\""},
    {"OddVideo", {"--size", "99x99", "a.mp4"}, "Invalid size 99x99 for a video"},
    {"UnknownOption", {"--speed", "9", "out"}, "Unknown option \"--speed\""},
    {"BadQuality", {"--quality", "9", "out"}, "Invalid quality \"9\": the only preset is draft"},
    {"BadContainer",
     {"--container", "avi", "-"},
     "Invalid container \"avi\": expected mp4, mkv or webm"},
    {"ContainerOfAStill",
     {"--beat", "1", "--container", "mkv", "-"},
     "--container chooses a video's container; --beat exports one frame"},
};

class ExportArguments : public ::testing::TestWithParam<ArgumentCase> {};

// Refused before anything loads: the folder holds no production at all.
TEST_P(ExportArguments, AreRefusedWithTheirMessageAndTheUsage) {
    TempFolder temp;
    ExportRun run = Export(GetParam().arguments, temp.path.string());
    // A refused command line ends with status 2. The later tests expect 1 when the arguments are
    // well formed but the export cannot be done, so scripts can tell the two apart.
    EXPECT_EQ(run.result.exitStatus, 2) << run.log;
    EXPECT_NE(run.log.find(GetParam().message), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Usage: cadence export [FOLDER] [--size WxH] [--fps N] [--beat B]"),
              std::string::npos);
    EXPECT_TRUE(fs::is_empty(temp.path)) << "nothing is written";
}

// The generator at the end names each instance after its row, so a failure reads as
// AreRefusedWithTheirMessageAndTheUsage/BadFps instead of a bare index.
INSTANTIATE_TEST_SUITE_P(ExportEndToEnd, ExportArguments, ::testing::ValuesIn(ArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportEndToEnd, HelpPrintsTheUsageAndSucceeds) {
    TempFolder temp;
    ExportRun run = Export({"--help"}, temp.path.string());
    EXPECT_EQ(run.result.exitStatus, 0);
    // A reverse search from position 0 can only match at the very start, so this asks for the
    // usage to be the first thing printed, with nothing logged before it.
    EXPECT_EQ(run.log.rfind("Usage: cadence export", 0), 0u) << run.log;
}

TEST(ExportEndToEnd, AFolderWithoutAProductionFails) {
    TempFolder temp;
    // The arguments are valid, so the run gets past the command line and fails on the empty
    // folder, hence status 1 and not 2.
    ExportRun run = Export({"--size", "64x36", "--beat", "0", "still.png"}, temp.path.string());
    EXPECT_EQ(run.result.exitStatus, 1) << run.log;
    EXPECT_NE(run.log.find("Cannot export: the production in this folder could not be loaded"),
              std::string::npos)
        << run.log;
    EXPECT_FALSE(fs::exists(temp.path / "still.png"));
}

struct OutputCase {
    const char* name;
    std::vector<std::string> arguments;  // in a temporary folder holding the file "file"
    const char* message;
};

// Two ways to fail: a single-file output needs its folder to exist already, as it is not created,
// while a folder of frames is created unless a plain file occupies the name or one of its parents.
const OutputCase OutputCases[] = {
    {"StillInAMissingFolder",
     {"--beat", "1", "missing/still.png"},
     "Cannot write missing/still.png: the folder missing does not exist"},
    {"FramesWhereAFileIs", {"file"}, "Cannot make the output folder file"},
    {"FramesBelowAFile", {"file/frames"}, "Cannot make the output folder file/frames"},
    {"VideoInAMissingFolder",
     {"missing/capture.mp4"},
     "Cannot write missing/capture.mp4: the folder missing does not exist"},
};

class UnwritableOutputs : public ::testing::TestWithParam<OutputCase> {};

TEST_P(UnwritableOutputs, FailBeforeTheWindowOpens) {
    TempFolder temp;
    temp.Write("file", "in the way");
    ExportRun run = Export(GetParam().arguments, temp.path.string());
    EXPECT_EQ(run.result.exitStatus, 1) << run.log;
    EXPECT_NE(run.log.find(GetParam().message), std::string::npos) << run.log;
    // "Window open" begins the line that the test of sizes larger than the display expects in a
    // normal run. If that log line is reworded, this check passes without proving anything, so
    // change both together.
    EXPECT_EQ(run.log.find("Window open"), std::string::npos) << run.log;
}

INSTANTIATE_TEST_SUITE_P(ExportEndToEnd, UnwritableOutputs, ::testing::ValuesIn(OutputCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportEndToEnd, AVideoWithoutFfmpegFails) {
    TempFolder temp;
    // PATH is set to the temporary folder, which holds no ffmpeg, so the lookup fails even on a
    // machine that has it installed. The production itself is the real one, so nothing else stands
    // in the way of the export.
    ExportRun run = Export({"--size", "64x36", (temp.path / "capture.mp4").string()},
                           ProductionFolder(), {{"PATH", temp.path.string()}});
    EXPECT_EQ(run.result.exitStatus, 1) << run.log;
    EXPECT_NE(run.log.find("Cannot make a video: ffmpeg is not in PATH (install Debian's ffmpeg "
                           "package)"),
              std::string::npos)
        << run.log;
    EXPECT_FALSE(fs::exists(temp.path / "capture.mp4"));
}

// True as soon as one channel of one pixel exceeds 40 out of 255, so black or nearly black
// pictures do not count, and neither does an empty one. Greys do count, as the channels are not
// compared with each other.
bool HasColor(const RgbImage& image) {
    for (uint8_t value : image.pixels)
        if (value > 40) return true;
    return false;
}

// Started elsewhere with the production's folder, the export reads the
// production from that folder and writes OUTPUT where the working folder
// says: the same still as one made inside the folder, and a video with the
// folder's music.
TEST(ExportEndToEnd, ExportsTheFolderItIsGivenFromAnotherWorkingFolder) {
    TempFolder temp;
    // A path relative to the temporary folder resolves only from there, so the run also shows that
    // the folder argument is read against the working folder.
    std::string production = fs::relative(ProductionFolder(), temp.path).string();
    ExportRun inside =
        Export({"--size", "96x54", "--beat", "8", (temp.path / "inside.png").string()},
               ProductionFolder());
    ASSERT_EQ(inside.result.exitStatus, 0) << inside.log;
    // The output is a bare file name here, while the first run had an absolute path. It must land
    // in the temporary folder, and the check below makes sure that it did not go to the
    // production's folder.
    ExportRun elsewhere = ExportProgram::RunCadence(
        {"export", production, "--size", "96x54", "--beat", "8", "elsewhere.png"},
        temp.path.string());
    ASSERT_EQ(elsewhere.result.exitStatus, 0) << elsewhere.log;
    // The files are compared byte for byte, which relies on two exports of one frame being
    // identical; the next test checks that on its own.
    EXPECT_EQ(TempFolder::Read(temp.path / "elsewhere.png"),
              TempFolder::Read(temp.path / "inside.png"));
    EXPECT_FALSE(fs::exists(fs::path(ProductionFolder()) / "elsewhere.png"));

    ExportRun video = ExportProgram::RunCadence(
        {"export", production, "part.mp4", "--size", "64x36", "--fps", "2", "--to", "4"},
        temp.path.string());
    ASSERT_EQ(video.result.exitStatus, 0) << video.log;
    // The warning for missing music says that the video will be silent. Its absence and the audio
    // stream found below show that the music was looked up in the given folder, not in the working
    // folder, which has none.
    EXPECT_EQ(video.log.find("silent"), std::string::npos) << video.log;
    std::string streams =
        ExportProgram::Probe((temp.path / "part.mp4").string(), "stream=codec_type");
    EXPECT_NE(streams.find("codec_type=audio"), std::string::npos) << streams;
}

TEST(ExportEndToEnd, TwoExportsOfTheSameFrameAreIdentical) {
    TempFolder temp;
    std::vector<RgbImage> stills;
    // Each pass starts a run of its own, so the two stills share no state and a difference would
    // come from the rendering itself.
    for (const char* name : {"first.png", "second.png"}) {
        ExportRun run = Export({"--size", "96x54", "--beat", "8", (temp.path / name).string()},
                               ProductionFolder());
        ASSERT_EQ(run.result.exitStatus, 0) << run.log;
        EXPECT_NE(run.log.find("on the offscreen video driver"), std::string::npos) << run.log;
        stills.push_back(ReadPng((temp.path / name).string()));
    }
    EXPECT_EQ(stills[0].widthPx, 96);
    EXPECT_EQ(stills[0].heightPx, 54);
    // Two black pictures would also be equal, so the comparison below means something only once
    // there is a visible picture.
    EXPECT_TRUE(HasColor(stills[0])) << "the production shows something at beat 8";
    EXPECT_EQ(stills[0].pixels, stills[1].pixels);
}

// On an X display of 320 x 240 the picture is rendered in full all the same.
TEST(ExportEndToEnd, SizesLargerThanTheDisplayAreRenderedWhole) {
    TempFolder temp;
    // Twice the display in each direction, 640 x 480 for the 320 x 240 display. The log text
    // expected below spells out 320 x 240, so it has to change along with these constants.
    const int width = 2 * ExportProgram::DisplayWidthPx,
              height = 2 * ExportProgram::DisplayHeightPx;
    std::string path = (temp.path / "large.png").string();
    ExportRun run = Export(
        {"--size", std::to_string(width) + "x" + std::to_string(height), "--beat", "8", path},
        ProductionFolder(), {ExportProgram::WithVirtualDisplay()});
    ASSERT_EQ(run.result.exitStatus, 0) << run.log;
    EXPECT_NE(run.log.find("Window open: 320 x 240, hidden, on the x11 video driver"),
              std::string::npos)
        << run.log;
    RgbImage image = ReadPng(path);
    // These two checks are fatal because the copy below computes offsets from the expected size
    // and would read outside a smaller picture.
    ASSERT_EQ(image.widthPx, width);
    ASSERT_EQ(image.heightPx, height);
    // The lower right quarter lies outside any window of the display's size.
    RgbImage quarter;
    quarter.widthPx = width / 2;
    quarter.heightPx = height / 2;
    // Takes the right half of each row in the lower half, three bytes to a pixel. At 640 x 480 the
    // first row is y = 240: it starts at byte (240 * 640 + 320) * 3 = 461760 and ends at 241 * 640
    // * 3 = 462720, which makes 960 bytes or 320 pixels.
    for (int y = height / 2; y < height; ++y)
        quarter.pixels.insert(quarter.pixels.end(),
                              image.pixels.begin() + (y * width + width / 2) * 3,
                              image.pixels.begin() + (y + 1) * width * 3);
    EXPECT_TRUE(HasColor(quarter));
}

// Every frame from time 0 until the time passes the length, frame i at i / fps
// seconds: a frame of the sequence equals the still exported at its beat.
TEST(ExportEndToEnd, FramesFollowTheScheduleAndMatchStillsAtTheirBeats) {
    TempFolder temp;
    // One frame per second keeps the number of rendered frames low, and frame i then lies at
    // exactly i seconds.
    const int framesPerSecond = 1;
    fs::path frames = temp.path / "frames";
    ExportRun run =
        Export({"--size", "64x36", "--fps", std::to_string(framesPerSecond), frames.string()},
               ProductionFolder());
    ASSERT_EQ(run.result.exitStatus, 0) << run.log;
    FrameSchedule schedule = ScheduleFromLog(run.log, framesPerSecond);
    // Frame 3 is compared further down, so the sequence has to be long enough to contain it.
    ASSERT_GT(schedule.FrameCount(), 5);
    // Frames are numbered from 0, so the last one is the count less one. Its file must exist and
    // the next must not; together with the file count below, this catches missing frames and stray
    // files.
    const int64_t last = schedule.FrameCount() - 1;
    EXPECT_TRUE(fs::exists(frames / PngFolderWriter::FileName(last)));
    EXPECT_FALSE(fs::exists(frames / PngFolderWriter::FileName(last + 1)));
    size_t files = std::distance(fs::directory_iterator(frames), fs::directory_iterator());
    EXPECT_EQ(files, static_cast<size_t>(schedule.FrameCount()));
    // Not on a terminal: plain progress lines, the last one complete.
    std::string total = std::to_string(schedule.FrameCount());
    EXPECT_NE(run.log.find("frame " + total + "/" + total + " (100.0%)"), std::string::npos);

    for (int64_t frame : {int64_t(3), last / 2}) {
        char beat[32];
        // Nine significant digits bring a 32-bit float back exactly, so the still is asked for at
        // the frame's own beat and not at one slightly beside it, which could show a different
        // picture.
        std::snprintf(beat, sizeof(beat), "%.9g", schedule.TimeInBeats(frame));
        std::string still = (temp.path / "still.png").string();
        ExportRun stillRun = Export({"--size", "64x36", "--beat", beat, still}, ProductionFolder());
        ASSERT_EQ(stillRun.result.exitStatus, 0) << stillRun.log;
        // Decoded pixels are compared, not file bytes, so a difference in how the two PNG files
        // are written would not matter.
        EXPECT_EQ(ReadPng((frames / PngFolderWriter::FileName(frame)).string()).pixels,
                  ReadPng(still).pixels)
            << "frame " << frame << " at beat " << beat;
    }
}

TEST(ExportEndToEnd, VideoHoldsEveryFrameAndTheMusic) {
    TempFolder temp;
    const int framesPerSecond = 2;
    std::string video = (temp.path / "capture.mp4").string();
    ExportRun run = Export({"--size", "64x36", "--fps", std::to_string(framesPerSecond), video},
                           ProductionFolder());
    ASSERT_EQ(run.result.exitStatus, 0) << run.log;
    FrameSchedule schedule = ScheduleFromLog(run.log, framesPerSecond);

    std::string probe;
    // With -count_frames ffprobe reads the stream through and counts what it finds, so the number
    // does not rest on what the container declares. The output format drops the section wrappers
    // and leaves plain key=value lines, which the check below matches as one run of text, in the
    // order ffprobe prints them.
    ChildResult probed =
        RunChild("ffprobe",
                 {"-v", "error", "-count_frames", "-show_entries",
                  "stream=codec_type,width,height,nb_read_frames", "-of", "default=nw=1", video},
                 temp.path.string(), {}, (temp.path / "probe.log").string(), 120, probe);
    ASSERT_EQ(probed.exitStatus, 0) << probe;
    EXPECT_NE(probe.find("codec_type=video\nwidth=64\nheight=36\nnb_read_frames=" +
                         std::to_string(schedule.FrameCount())),
              std::string::npos)
        << probe;
    EXPECT_NE(probe.find("codec_type=audio"), std::string::npos) << probe;
}

// A copy of the bundled production in temp's folder "production", to break.
std::string CopyOfProduction(const TempFolder& temp) {
    fs::path copy = temp.path / "production";
    fs::copy(ProductionFolder(), copy, fs::copy_options::recursive);
    return copy.string();
}

// The bundled blend stub with a syntax error on its first body line.
void BreakTheBlendStub(const std::string& production) {
    fs::path stub = fs::path(production) / "engine/main/postprocess/gaussianblur-blend.shader";
    std::string text = TempFolder::Read(stub);
    size_t body = text.find("SHADER");
    ASSERT_NE(body, std::string::npos);
    // The insertion point is the start of the line after the one holding "SHADER", so that line
    // stays whole and the bad statement gets a line to itself.
    size_t nextLine = text.find('\n', body) + 1;
    text.insert(nextLine, "  float broken = ;\n");
    // Writing in "wb" mode replaces the old file, so the copy holds the changed text only. The
    // bundled stub is untouched, as the path lies in the copied production.
    std::FILE* file = std::fopen(stub.string().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

TEST(ExportEndToEnd, PassesWithoutAProgramStopTheExportUnlessToldToKeepGoing) {
    TempFolder temp;
    std::string production = CopyOfProduction(temp);
    BreakTheBlendStub(production);
    // A still and a folder of frames, because both kinds of output must stop. A still takes --beat
    // in place of --fps, so its arguments are replaced before the output path is added.
    for (const char* output : {"still.png", "frames"}) {
        std::vector<std::string> arguments = {"--size", "64x36", "--fps", "1"};
        if (std::string(output) == "still.png") arguments = {"--size", "64x36", "--beat", "8"};
        arguments.push_back((temp.path / output).string());
        ExportRun run = Export(arguments, production);
        EXPECT_EQ(run.result.exitStatus, 1) << run.log;
        // The searched text runs from the end of the log prefix to the line break, so the whole
        // sentence is fixed, and a count of one means that it is not repeated.
        EXPECT_EQ(CountOf(run.log,
                          "]: 1 pass has no program: pass of postprocess/fullscreen-vertex "
                          "and postprocess/gaussianblur-blend\n"),
                  1u)
            << run.log;
        EXPECT_NE(run.log.find("engine/main/postprocess/gaussianblur-blend.shader:"),
                  std::string::npos)
            << run.log;
        EXPECT_NE(run.log.find("--keep-going"), std::string::npos) << run.log;
        EXPECT_FALSE(fs::exists(temp.path / output)) << output << " is not written";
    }
    // The same broken copy with the option added: the warning stays in the log, but the status
    // becomes 0 and the still is written.
    ExportRun kept = Export(
        {"--size", "64x36", "--beat", "8", "--keep-going", (temp.path / "still.png").string()},
        production);
    EXPECT_EQ(kept.result.exitStatus, 0) << kept.log;
    EXPECT_NE(kept.log.find("1 pass has no program: "), std::string::npos) << kept.log;
    EXPECT_TRUE(fs::exists(temp.path / "still.png"));
}

TEST(ExportEndToEnd, ABeatOutsideTheMovieWarnsOfABlackFrame) {
    TempFolder temp;
    // One beat on each side of the movie. The first also shows that a value starting with a dash
    // is taken as the beat and not as an option.
    for (const char* beat : {"-1", "100000"}) {
        ExportRun run =
            Export({"--size", "64x36", "--beat", beat, (temp.path / "far.png").string()},
                   ProductionFolder());
        EXPECT_EQ(run.result.exitStatus, 0) << run.log;
        EXPECT_NE(run.log.find(std::string("Beat ") + beat + " is outside the movie (0 to "),
                  std::string::npos)
            << run.log;
        EXPECT_NE(run.log.find("beats): the frame is black"), std::string::npos) << run.log;
    }
    ExportRun inside = Export({"--size", "64x36", "--beat", "8", (temp.path / "near.png").string()},
                              ProductionFolder());
    // The counterpart inside the movie; without it, a warning printed on each export would go
    // unnoticed.
    EXPECT_EQ(inside.log.find("the frame is black"), std::string::npos) << inside.log;
}

// In a sanitizer build the leak check runs at exit; only a leak of the
// export's own would fail it.
TEST(ExportEndToEnd, ExitsCleanlyWithTheLeakCheckOn) {
    TempFolder temp;
    ExportRun run = Export({"--size", "64x36", "--beat", "8", (temp.path / "still.png").string()},
                           ProductionFolder(),
                           {{"ASAN_OPTIONS", std::nullopt}, {"LSAN_OPTIONS", std::nullopt}});
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    // In a build without the sanitizer this text cannot appear, and the test then comes down to
    // the exit status.
    EXPECT_EQ(run.log.find("LeakSanitizer"), std::string::npos) << run.log;
}

struct MusicCase {
    const char* name;
    const char* music;  // the text of demo.mp3, or null for none
    const char* warning;
};

// The corrupt text starts with the marker of an ID3 tag but has no audio after it, so a look at
// the first bytes alone would take it for music.
const MusicCase MusicCases[] = {
    {"Corrupt", "ID3 this is not an mp3 at all, only words\n", "Cannot decode demo.mp3: "},
    {"Empty", "", "Cannot decode demo.mp3: the file is empty; going on without music"},
    {"Missing", nullptr, "No demo.mp3: the video will be silent"},
};

class MusicThatCannotBePlayed : public ::testing::TestWithParam<MusicCase> {};

TEST_P(MusicThatCannotBePlayed, GivesOneWarningAndASilentVideo) {
    TempFolder temp;
    std::string production = CopyOfProduction(temp);
    fs::path music = fs::path(production) / "demo.mp3";
    // The copied music goes first, so the null case really has no file. An empty string is not
    // null, so the empty case still writes a file, of zero length, and gets a different warning
    // from the missing one.
    fs::remove(music);
    if (GetParam().music) temp.Write("production/demo.mp3", GetParam().music);
    std::string video = (temp.path / "capture.mp4").string();
    ExportRun run = Export({"--size", "64x36", "--fps", "1", video}, production);
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    EXPECT_EQ(CountOf(run.log, GetParam().warning), 1u) << run.log;
    // The warning itself names demo.mp3 once, so a total of one leaves no room for a second
    // message about it. Any new log line that mentions the file will fail this check.
    EXPECT_EQ(CountOf(run.log, "demo.mp3"), 1u) << "nothing else about the music\n" << run.log;
    ASSERT_TRUE(fs::exists(video));
    EXPECT_GT(fs::file_size(video), 0u);
    std::string probe;
    ChildResult probed = RunChild(
        "ffprobe",
        {"-v", "error", "-show_entries", "stream=codec_type", "-of", "default=nw=1", video},
        temp.path.string(), {}, (temp.path / "probe.log").string(), 120, probe);
    ASSERT_EQ(probed.exitStatus, 0) << probe;
    EXPECT_NE(probe.find("codec_type=video"), std::string::npos) << probe;
    // The file must have no audio stream at all; a track filled with silence would fail here.
    EXPECT_EQ(probe.find("codec_type=audio"), std::string::npos) << probe;
}

INSTANTIATE_TEST_SUITE_P(ExportEndToEnd, MusicThatCannotBePlayed, ::testing::ValuesIn(MusicCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
