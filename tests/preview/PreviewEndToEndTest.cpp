// Runs the built "cadence --preview" on a private virtual display, sends keys
// to its window with xdotool and reads the window's title and the log.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

#include "preview/PlaybackControl.h"
#include "preview/TimelinePanel.h"
#include "support/ChildProcess.h"
#include "support/ImGuiTestFrames.h"
#include "support/SilentMusic.h"
#include "support/ImageDifference.h"
#include "support/PngDecoder.h"
#include "system/ControlClient.h"
#include "support/TempFolder.h"
#include "support/TextCount.h"
#include "support/TestProduction.h"
#include "support/VirtualDisplay.h"

namespace fs = std::filesystem;

namespace {

const char PlayerPath[] = CADENCE_BINARY_DIR "/bin/cadence";
const char ExportPath[] = CADENCE_BINARY_DIR "/bin/cadence-export";
const char BundledProduction[] = CADENCE_SOURCE_DIR "/production";
const int DeadlineSeconds = 120;  // hang guards, far above any normal run
const int TitleDeadlineSeconds = 60;

// 32 beats at 60 BPM on two tracks: clips start at 0, 8 and 20.
const char Production[] = R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"movie": 2, "properties": 3}},
  {"node": "Movie", "id": 2, "slots": {"clips": [4, 5, 6]}},
  {"node": "Properties", "id": 3, "slots": {"BPM": {"default": 60}}},
  {"node": "Clip", "id": 4, "slots": {"Start time": {"default": 0}, "Clip Length": {"default": 8},
    "Clear color buffer": {"default": 1}, "Clear depth buffer": {"default": 1}}},
  {"node": "Clip", "id": 5, "slots": {"Start time": {"default": 8}, "Clip Length": {"default": 24},
    "Clear color buffer": {"default": 1}, "Clear depth buffer": {"default": 1}}},
  {"node": "Clip", "id": 6, "slots": {"Start time": {"default": 20}, "Clip Length": {"default": 4},
    "Track": {"default": 1}, "Clear color buffer": {"default": 1}, "Clear depth buffer": {"default": 1}}}
]})";

const std::string Dot = "\u00b7";

// The blend stub saved over with one that paints everything red.
const char RedBlendStub[] =
    ":name \"blend\"\n:input vec2 texCoord\n:output vec4 color\n"
    ":global sampler2D gPPGauss\nSHADER {\n  color = vec4(1.0, 0.0, 0.0, 1.0);\n}\n";

class PreviewEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display = std::make_unique<VirtualDisplay>(640, 480); }
    static void TearDownTestSuite() { display.reset(); }

    void SetUp() override {
        ASSERT_TRUE(fs::exists(PlayerPath)) << "build the cadence target first: " << PlayerPath;
        ASSERT_FALSE(display->Name().empty()) << display->Failure();
        std::string version;
        ASSERT_EQ(Tool({"--version"}, version), 0)
            << "xdotool is needed (scripts/setup installs it)";
        TestProduction::Write(temp, "production");
        temp.Write("production/demo.vtr", Production);
    }

    // Starts "cadence --preview options" in the production's folder, or the
    // command given (its arguments before the options) in folder.
    void StartPreview(std::vector<std::string> options,
                      std::vector<std::string> command = {"--preview"}, fs::path folder = {}) {
        options.insert(options.begin(), command.begin(), command.end());
        if (folder.empty()) folder = temp.path / "production";
        ASSERT_TRUE(preview.Start(PlayerPath, options, folder.string(),
                                  {{"DISPLAY", display->Name()},
                                   {"SDL_AUDIODRIVER", std::string("dummy")},
                                   {"ASAN_OPTIONS", std::string("detect_leaks=0")}},
                                  (temp.path / "preview.log").string()));
        ASSERT_TRUE(preview.WaitForOutput("Playing from beat", DeadlineSeconds))
            << preview.Output();
        std::string found;
        for (int attempt = 0; attempt < 100 && windowId.empty(); ++attempt) {
            if (Tool({"search", "--name", "Cadence preview"}, found) == 0)
                windowId = found.substr(0, found.find('\n'));
            else std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_FALSE(windowId.empty()) << "no preview window\n" << preview.Output();
        std::string ignored;
        Tool({"windowfocus", "--sync", windowId}, ignored);
    }

    // Runs xdotool on the virtual display; its exit status, output in output.
    int Tool(const std::vector<std::string>& arguments, std::string& output) {
        ChildResult result =
            RunChild("xdotool", arguments, temp.path.string(), {{"DISPLAY", display->Name()}},
                     (temp.path / "xdotool.log").string(), DeadlineSeconds, output);
        return result.exited ? result.exitStatus : -1;
    }

    std::string Title() {
        std::string title;
        Tool({"getwindowname", windowId}, title);
        while (!title.empty() && title.back() == '\n') title.pop_back();
        return title;
    }

    // Presses key and waits until the title reads expected; the last title read.
    std::string PressUntilTitle(const std::string& key, const std::string& expected) {
        std::string ignored;
        Tool({"key", "--window", windowId, key}, ignored);
        return WaitForTitle(expected);
    }
    std::string WaitForTitle(const std::string& expected) {
        return WaitForTitleWith(
            [&expected](const std::string& title) { return title == expected; });
    }
    template <typename Done>
    std::string WaitForTitleWith(Done done) {
        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(TitleDeadlineSeconds);
        std::string title = Title();
        while (!done(title) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            title = Title();
        }
        return title;
    }

    // Saves a stub into the production and waits for the running preview to
    // reload it, then quits it.
    void ExpectStubReloadAndQuit() {
        temp.Write(
            "production/engine/main/postprocess/gaussianblur-blend.shader",
            ":name \"blend\"\n:input vec2 texCoord\n:output vec4 color\n"
            ":global sampler2D gPPGauss\nSHADER {\n  color = vec4(1.0, 0.0, 0.0, 1.0);\n}\n");
        EXPECT_TRUE(preview.WaitForOutput(
            "Reloaded engine/main/postprocess/gaussianblur-blend.shader", DeadlineSeconds))
            << preview.Output();
        std::string ignored;
        Tool({"key", "--window", windowId, "Escape"}, ignored);
        ExpectCleanExit();
    }

    // Waits for the preview to end and expects a clean end: exit status 0 and
    // no sanitizer report in the log, which it returns.
    std::string ExpectCleanExit() {
        ChildResult result = preview.Wait(DeadlineSeconds);
        std::string log = preview.Output();
        EXPECT_TRUE(result.exited) << log;
        EXPECT_EQ(result.exitStatus, 0) << log;
        EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
        EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
        return log;
    }

    static std::string PausedAt(const char* beat) {
        return "Cadence preview " + Dot + " beat " + beat + " / 32.00 " + Dot + " paused";
    }

    static std::unique_ptr<VirtualDisplay> display;
    TempFolder temp;
    ChildProcess preview;
    std::string windowId;
};

std::unique_ptr<VirtualDisplay> PreviewEndToEndTest::display;

TEST_F(PreviewEndToEndTest, KeysDriveTheTitleAndEscapeQuits) {
    StartPreview({"--size", "320x180", "--beat", "2"});
    std::string title = Title();
    EXPECT_EQ(title.rfind("Cadence preview " + Dot + " beat ", 0), 0u) << title;
    EXPECT_NE(title.find(" / 32.00 " + Dot + " playing"), std::string::npos) << title;

    // Pause first: from then on every title is exact.
    std::string ignored;
    Tool({"key", "--window", windowId, "space"}, ignored);
    title = WaitForTitleWith(
        [](const std::string& text) { return text.find("paused") != std::string::npos; });
    EXPECT_NE(title.find(" " + Dot + " paused"), std::string::npos) << title;
    struct Step {
        const char* key;
        std::string title;
    };
    const Step steps[] = {
        {"Home", PausedAt("0.00")},
        {"Right", PausedAt("1.00")},
        {"shift+Right", PausedAt("5.00")},
        {"Left", PausedAt("4.00")},
        {"shift+Left", PausedAt("0.00")},
        {"Next", PausedAt("8.00")},   // PageDown: the next clip start
        {"Next", PausedAt("20.00")},  // on another track
        {"Prior", PausedAt("8.00")},  // PageUp
        {"i", PausedAt("8.00")},
        {"shift+Right", PausedAt("12.00")},
        {"o", PausedAt("12.00")},
        {"l", PausedAt("12.00") + " " + Dot + " loop 8.00\u201312.00"},
        {"Tab", PausedAt("12.00") + " " + Dot + " loop 8.00\u201312.00"},
        {"l", PausedAt("12.00")},
    };
    for (const Step& step : steps)
        EXPECT_EQ(PressUntilTitle(step.key, step.title), step.title) << "after " << step.key;

    Tool({"key", "--window", windowId, "space"}, ignored);
    EXPECT_TRUE(preview.WaitForOutput("Playing from beat 12.00", DeadlineSeconds))
        << preview.Output();

    Tool({"key", "--window", windowId, "Escape"}, ignored);
    const std::string log = ExpectCleanExit();
    for (const char* line : {"Seek to beat 0.00", "Seek to beat 5.00", "Loop 8.00 to 12.00",
                             "Paused at beat", "Preview closed at beat"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(PreviewEndToEndTest, OverTheGraphPanelHomeFramesTheGraphInsteadOfSeeking) {
    StartPreview({"--size", "640x360"});
    std::string ignored;
    Tool({"key", "--window", windowId, "space"}, ignored);
    WaitForTitleWith(
        [](const std::string& text) { return text.find("paused") != std::string::npos; });
    ASSERT_EQ(PressUntilTitle("Home", PausedAt("0.00")), PausedAt("0.00"));
    ASSERT_EQ(PressUntilTitle("Next", PausedAt("8.00")), PausedAt("8.00"));
    // The first move into the window only enters it; the second places the pointer.
    for (const char* y : {"140", "150"}) {
        Tool({"mousemove", "--window", windowId, "320", y}, ignored);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    Tool({"key", "--window", windowId, "F4"}, ignored);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // Home frames the graph: the playhead stays, as the next key's title shows.
    Tool({"key", "--window", windowId, "Home"}, ignored);
    EXPECT_EQ(PressUntilTitle("Right", PausedAt("9.00")), PausedAt("9.00"));
    // Hidden again, Home goes back to beat 0 as ever.
    Tool({"key", "--window", windowId, "F4"}, ignored);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(PressUntilTitle("Home", PausedAt("0.00")), PausedAt("0.00"));
    Tool({"key", "--window", windowId, "Escape"}, ignored);
    ExpectCleanExit();
}

TEST_F(PreviewEndToEndTest, ReloadsAStubSavedWhileRunning) {
    StartPreview({"--size", "320x180"});
    ExpectStubReloadAndQuit();
}

// Started elsewhere with the production's folder, the preview reads and
// watches that folder.
TEST_F(PreviewEndToEndTest, WatchesTheFolderItIsGivenFromAnotherWorkingFolder) {
    fs::create_directories(temp.path / "elsewhere");
    StartPreview({"--size", "320x180"}, {"preview", "../production"}, temp.path / "elsewhere");
    ExpectStubReloadAndQuit();
}

// Named pipes among the stubs and as the music, at start and appearing while it
// runs: each is named once and skipped, and the preview goes on reloading.
TEST_F(PreviewEndToEndTest, PipesInTheProductionAreSkippedWithoutWaiting) {
    fs::path production = temp.path / "production";
    ASSERT_EQ(mkfifo((production / "engine/main/extra.shader").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((production / "demo.mp3").c_str(), 0600), 0);
    StartPreview({"--size", "320x180"});
    ASSERT_EQ(mkfifo((production / "engine/main/late.shader").c_str(), 0600), 0);
    EXPECT_TRUE(preview.WaitForOutput(
        "Ignoring engine/main/late.shader: it is a named pipe, not a regular file",
        DeadlineSeconds))
        << preview.Output();
    temp.Write("production/engine/main/postprocess/gaussianblur-blend.shader", RedBlendStub);
    EXPECT_TRUE(preview.WaitForOutput("Reloaded engine/main/postprocess/gaussianblur-blend.shader",
                                      DeadlineSeconds))
        << preview.Output();
    preview.Signal(SIGTERM);
    const std::string log = ExpectCleanExit();
    for (const char* name : {"engine/main/extra.shader", "demo.mp3", "engine/main/late.shader"})
        EXPECT_EQ(CountOf(log, std::string("Ignoring ") + name + ": it is a named pipe"), 1u)
            << name << "\n"
            << log;
}

TEST_F(PreviewEndToEndTest, BrokenProductionWaitsForTheFix) {
    temp.Write("production/demo.vtr", "{ not a document");
    std::vector<std::string> options = {"--preview", "--size", "320x180"};
    ASSERT_TRUE(preview.Start(PlayerPath, options, (temp.path / "production").string(),
                              {{"DISPLAY", display->Name()},
                               {"SDL_AUDIODRIVER", std::string("dummy")},
                               {"ASAN_OPTIONS", std::string("detect_leaks=0")}},
                              (temp.path / "preview.log").string()));
    ASSERT_TRUE(preview.WaitForOutput("The production did not start", DeadlineSeconds))
        << preview.Output();
    temp.Write("production/demo.vtr", Production);
    EXPECT_TRUE(preview.WaitForOutput("Playing from beat 0.00", DeadlineSeconds))
        << preview.Output();
    preview.Signal(SIGTERM);
    preview.Wait(DeadlineSeconds);
    EXPECT_FALSE(fs::exists(temp.path / "production" / "imgui.ini"));
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The preview on a control socket in the temporary folder, with a client on it.
class PreviewControlTest : public PreviewEndToEndTest {
protected:
    // In folder (the test production when empty), with the options given besides the size.
    void StartWithControl(fs::path folder = {}, std::vector<std::string> options = {}) {
        options.insert(options.end(), {"--size", "320x180", "--control", socketPath});
        StartPreview(options, {"--preview"}, folder);
        ASSERT_TRUE(preview.WaitForOutput("Control port listening on", DeadlineSeconds))
            << preview.Output();
        control = std::make_unique<ControlClient>(socketPath, DeadlineSeconds);
        ASSERT_TRUE(control->Connected());
    }

    const std::string socketPath = (temp.path / "control.sock").string();
    std::unique_ptr<ControlClient> control;
};

TEST_F(PreviewControlTest, EditsOverTheControlPortAreSavedUndoneAndShownInTheTitle) {
    StartWithControl();
    ControlClient& client = *control;
    EXPECT_NE(client.Ask(R"({"do": "pause", "tag": 1})").find(R"("tag":1)"), std::string::npos);
    // The clip on track 1 moves to track 0 and past the end: the movie grows.
    EXPECT_NE(
        client.Ask(R"({"do": "set", "id": 6, "slot": "Track", "value": 0})").find(R"("ok":true)"),
        std::string::npos);
    const std::string moved =
        client.Ask(R"({"do": "set", "id": 6, "slot": "Start time", "value": 30})");
    EXPECT_NE(moved.find(R"("Start time":{"default":30})"), std::string::npos) << moved;
    const std::string state = client.Ask(R"({"do": "state"})");
    EXPECT_NE(state.find(R"("length":34)"), std::string::npos) << state;
    EXPECT_NE(state.find(R"("unsaved":true,"undo":2,"redo":0)"), std::string::npos) << state;
    EXPECT_NE(client.Ask(R"({"do": "seek", "beat": "x"})").find(R"("ok":false)"),
              std::string::npos);
    std::string title =
        WaitForTitleWith([](const std::string& text) { return EndsWith(text, " unsaved"); });
    EXPECT_TRUE(EndsWith(title, " " + Dot + " unsaved")) << title;

    std::string ignored;
    Tool({"key", "--window", windowId, "ctrl+s"}, ignored);
    ASSERT_TRUE(preview.WaitForOutput("Saved demo.vtr (", DeadlineSeconds)) << preview.Output();
    title = WaitForTitleWith([](const std::string& text) { return !EndsWith(text, " unsaved"); });
    EXPECT_FALSE(EndsWith(title, "unsaved")) << title;
    const std::string saved = TempFolder::Read(temp.path / "production" / "demo.vtr");
    EXPECT_NE(saved.find("\"Start time\": {\"default\": 30}"), std::string::npos) << saved;

    Tool({"key", "--window", windowId, "ctrl+z"}, ignored);
    EXPECT_TRUE(preview.WaitForOutput("Undid: set node 6 \"Start time\" to 30", DeadlineSeconds))
        << preview.Output();
    title = WaitForTitleWith([](const std::string& text) { return EndsWith(text, " unsaved"); });
    EXPECT_TRUE(EndsWith(title, " " + Dot + " unsaved")) << title;
    EXPECT_NE(client.Ask(R"({"do": "state"})").find(R"("undo":1,"redo":1)"), std::string::npos);

    // A change on disk now must not drop the edit.
    temp.Write("production/demo.vtr", Production);
    EXPECT_TRUE(
        preview.WaitForOutput("demo.vtr changed on disk; the unsaved edits stay", DeadlineSeconds))
        << preview.Output();

    // Escape asks once while edits are unsaved; the second quits without saving.
    Tool({"key", "--window", windowId, "Escape"}, ignored);
    EXPECT_TRUE(preview.WaitForOutput(
        "Unsaved edits: Escape again quits without saving, Ctrl+S saves", DeadlineSeconds))
        << preview.Output();
    Tool({"key", "--window", windowId, "Escape"}, ignored);
    const std::string log = ExpectCleanExit();
    EXPECT_FALSE(fs::exists(temp.path / "production" / "demo.vtr.autosave"));
    // Its own save never came back as a reload.
    EXPECT_EQ(log.find("Reloaded demo.vtr"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(socketPath));
}

TEST_F(PreviewControlTest, TerminatedWithUnsavedEditsItLeavesAnAutosaveOfThem) {
    StartWithControl();
    ControlClient& client = *control;
    EXPECT_NE(client.Ask(R"({"do": "set", "id": 5, "slot": "Clip Length", "value": 12})")
                  .find(R"("ok":true)"),
              std::string::npos);
    const std::string original = TempFolder::Read(temp.path / "production" / "demo.vtr");
    preview.Signal(SIGTERM);
    ChildResult result = preview.Wait(DeadlineSeconds);
    EXPECT_TRUE(result.exited) << preview.Output();
    EXPECT_EQ(TempFolder::Read(temp.path / "production" / "demo.vtr"), original);
    const std::string autosaved = TempFolder::Read(temp.path / "production" / "demo.vtr.autosave");
    EXPECT_NE(autosaved.find("\"Clip Length\": {\"default\": 12}"), std::string::npos)
        << autosaved << preview.Output();

    // The next start names it and loads demo.vtr as it is.
    ChildProcess again;
    ASSERT_TRUE(again.Start(PlayerPath, {"--preview", "--size", "320x180"},
                            (temp.path / "production").string(),
                            {{"DISPLAY", display->Name()},
                             {"SDL_AUDIODRIVER", std::string("dummy")},
                             {"ASAN_OPTIONS", std::string("detect_leaks=0")}},
                            (temp.path / "again.log").string()));
    EXPECT_TRUE(again.WaitForOutput("demo.vtr.autosave is newer than demo.vtr", DeadlineSeconds))
        << again.Output();
    again.Signal(SIGTERM);
    again.Wait(DeadlineSeconds);
}

// Where the preview's timeline puts a beat on a track row, in window pixels:
// laid out by the same panel, on a window of the same size.
class TimelinePlaces {
public:
    TimelinePlaces(float widthPx, float heightPx, float lengthInBeats)
        : control(music, 60.0f, lengthInBeats, {}), frames(widthPx, heightPx) {
        state.control = &control;
        frames.Frame({}, [this] { panel.Build(state); });
    }
    ImVec2 At(float beat, int row) const {
        return ImVec2(panel.View().XOf(beat), panel.RowTopY(row) + 0.5f * panel.RowHeight());
    }

private:
    SilentMusic music;
    PlaybackControl control;
    ImGuiTestFrames frames;
    TimelineState state;
    TimelinePanel panel;
};

// The preview at 640x360 with its control port, and clip 6 (from beat 20 on
// track 1) dragged with the mouse by the timeline.
class ClipDragTest : public PreviewControlTest {
protected:
    void StartAndPause() {
        StartPreview({"--size", "640x360", "--control", socketPath});
        ASSERT_TRUE(preview.WaitForOutput("Control port listening on", DeadlineSeconds))
            << preview.Output();
        client = std::make_unique<ControlClient>(socketPath, DeadlineSeconds);
        ASSERT_TRUE(client->Connected());
        EXPECT_NE(client->Ask(R"({"do": "pause"})").find(R"("ok":true)"), std::string::npos);
    }
    // Taken in its middle and dropped four beats later, by way of track 3; when
    // midway is given, that request is sent while the button is held.
    void DragClip(const char* midway = nullptr) {
        const TimelinePlaces places(640.0f, 360.0f, 32.0f);
        // The first move into the window only enters it: SDL takes the pointer's
        // place from the moves after that.
        MoveTo(ImVec2(320.0f, 100.0f));
        MoveTo(places.At(22.0f, 1));
        Mouse({"mousedown", "1"});
        MoveTo(places.At(24.0f, 3));
        if (midway) {
            EXPECT_NE(client->Ask(midway).find(R"("ok":true)"), std::string::npos);
        }
        MoveTo(places.At(26.2f, 1));
        Mouse({"mouseup", "1"});
    }
    // The clip's start as the port reads it, once it is expected (or after a while).
    std::string WaitForStart(const std::string& expected) {
        std::string start = StartOfClip();
        for (int attempt = 0; attempt < 200 && start != expected; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            start = StartOfClip();
        }
        return start;
    }

    std::unique_ptr<ControlClient> client;

private:
    void Mouse(std::vector<std::string> arguments) {
        std::string ignored;
        EXPECT_EQ(Tool(arguments, ignored), 0) << arguments.front();
        // A frame for each step: the overlay sees the press, the moves and the release apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    // While the button is held, only the XTest moves of mousemove_relative
    // reach the window (a warp does not), so the drag goes by differences.
    void MoveTo(ImVec2 place) {
        auto pixels = [](float value) { return std::to_string(std::lround(value)); };
        if (pointer.x == 0.0f && pointer.y == 0.0f)
            Mouse({"mousemove", "--window", windowId, pixels(place.x), pixels(place.y)});
        else
            Mouse({"mousemove_relative", "--", pixels(place.x - pointer.x),
                   pixels(place.y - pointer.y)});
        pointer = ImVec2(std::round(place.x), std::round(place.y));
    }
    std::string StartOfClip() {
        const std::string element = client->Ask(R"({"do": "get", "id": 6})");
        const std::string key = R"("Start time":{"default":)";
        const size_t at = element.find(key);
        return at == std::string::npos
                   ? std::string("?")
                   : element.substr(at + key.size(), element.find('}', at) - at - key.size());
    }

    ImVec2 pointer;
};

// A clip dragged with the mouse in the preview moves in the document the
// control port reads; Ctrl+Z puts it back, Ctrl+Y moves it again, and Ctrl+S
// saves a file in the canonical form.
TEST_F(ClipDragTest, AClipDraggedOnTheTimelineMovesUndoesAndSaves) {
    StartAndPause();
    ControlClient& client = *this->client;
    DragClip();
    auto waitForStart = [this](const std::string& expected) { return WaitForStart(expected); };
    EXPECT_EQ(waitForStart("24"), "24") << preview.Output();
    EXPECT_NE(client.Ask(R"({"do": "state"})").find(R"("undo":1,"redo":0)"), std::string::npos)
        << "the drag is one step";

    std::string ignored;
    Tool({"key", "--window", windowId, "ctrl+z"}, ignored);
    EXPECT_EQ(waitForStart("20"), "20") << preview.Output();
    Tool({"key", "--window", windowId, "ctrl+y"}, ignored);
    EXPECT_EQ(waitForStart("24"), "24") << preview.Output();
    // The transport follows the moved clip: its next clip start after beat 8 is 24 now.
    EXPECT_NE(client.Ask(R"({"do": "seek", "beat": 8})").find(R"("ok":true)"), std::string::npos);
    const std::string title = PausedAt("24.00") + " " + Dot + " unsaved";
    EXPECT_EQ(PressUntilTitle("Next", title), title);
    Tool({"key", "--window", windowId, "ctrl+s"}, ignored);
    ASSERT_TRUE(preview.WaitForOutput("Saved demo.vtr (", DeadlineSeconds)) << preview.Output();
    const fs::path saved = temp.path / "production" / "demo.vtr";
    EXPECT_NE(TempFolder::Read(saved).find("\"Start time\": {\"default\": 24}"), std::string::npos)
        << TempFolder::Read(saved);
    std::string output;
    ChildResult check =
        RunChild(PlayerPath, {"format", "--check", saved.string()}, temp.path.string(),
                 {{"ASAN_OPTIONS", std::string("detect_leaks=0")}},
                 (temp.path / "format.log").string(), DeadlineSeconds, output);
    EXPECT_TRUE(check.exited && check.exitStatus == 0) << output;

    preview.Signal(SIGTERM);
    ExpectCleanExit();
}

rapidjson::Document Parsed(const std::string& reply) {
    rapidjson::Document json;
    json.Parse(reply.c_str());
    if (!json.IsObject()) json.SetObject();
    return json;
}

bool Succeeded(const std::string& reply) {
    rapidjson::Document json = Parsed(reply);
    return json.HasMember("ok") && json["ok"].IsBool() && json["ok"].GetBool();
}

RgbImage ReadPicture(const fs::path& file) {
    RgbImage picture;
    std::string failure;
    EXPECT_TRUE(PngDecoder::ReadFile(file.string(), picture, failure)) << failure;
    return picture;
}

// Runs "cadence" (or the exporter) with arguments in folder, without a display;
// its exit status, its output in output.
int RunProgram(const char* program, const std::vector<std::string>& arguments,
               const fs::path& folder, const fs::path& log, std::string& output) {
    ChildResult result = RunChild(program, arguments, folder.string(),
                                  {{"DISPLAY", std::nullopt},
                                   {"SDL_AUDIODRIVER", std::string("dummy")},
                                   {"ASAN_OPTIONS", std::string("detect_leaks=0")}},
                                  log.string(), DeadlineSeconds, output);
    return result.exited ? result.exitStatus : -1;
}

// The bundled production edited over the control port as another tool would:
// a clip moved, a spline key set and a camera value changed. The frame the
// preview writes is what the exporter renders from the saved document, and
// undoing the three edits saves the file's canonical form again.
// A port request that arrives while the mouse holds a clip: the drag and the
// request are two steps, and the port's undo takes back only the request.
TEST_F(ClipDragTest, APortEditDuringAMouseDragIsAStepOfItsOwn) {
    StartAndPause();
    DragClip(R"({"do": "set", "id": 4, "slot": "Clip Length", "value": 6})");
    EXPECT_EQ(WaitForStart("24"), "24") << preview.Output();
    EXPECT_NE(client->Ask(R"({"do": "state"})").find(R"("undo":2,"redo":0)"), std::string::npos)
        << "the drag and the request are a step each";
    auto lengthOfClip4 = [this] {
        const std::string element = client->Ask(R"({"do": "get", "id": 4})");
        return element.find(R"("Clip Length":{"default":6})") != std::string::npos ? 6 : 8;
    };
    EXPECT_EQ(lengthOfClip4(), 6);
    EXPECT_NE(client->Ask(R"({"do": "undo"})").find(R"("ok":true)"), std::string::npos);
    EXPECT_EQ(lengthOfClip4(), 8) << "the request is taken back";
    EXPECT_EQ(WaitForStart("24"), "24") << "the drag stays";
    EXPECT_NE(client->Ask(R"({"do": "redo"})").find(R"("ok":true)"), std::string::npos);
    EXPECT_EQ(lengthOfClip4(), 6);
    preview.Signal(SIGTERM);
    ExpectCleanExit();
}

TEST_F(PreviewControlTest, TheFrameOfSavedEditsIsWhatTheExportRendersAndUndoRestoresTheFile) {
    ASSERT_TRUE(fs::exists(ExportPath)) << "build the cadence-export target first";
    const fs::path production = temp.path / "bundled";
    fs::copy(BundledProduction, production, fs::copy_options::recursive);
    // The same size and quality for the preview and the exporter.
    const std::vector<std::string> quality = {"--quality", "draft"};
    const char* const beat = "44";  // in the ring clip, moved 4 beats later
    StartWithControl(production, quality);
    ControlClient& client = *control;
    ASSERT_TRUE(Succeeded(client.Ask(R"({"do": "pause"})")));
    ASSERT_TRUE(Succeeded(client.Ask(std::string(R"({"do": "seek", "beat": )") + beat + "}")));
    rapidjson::Document before = Parsed(client.Ask(R"({"do": "frame", "file": "before.png"})"));
    ASSERT_TRUE(before.HasMember("ok") && before["ok"].GetBool()) << preview.Output();

    // Clip 100 "ring" from beat 32 to 36; a key of spline 79 "ring distance",
    // the ring camera's distance, at scene time 8; the ring camera's field of view.
    const char* const edits[] = {
        R"({"do": "set", "id": 100, "slot": "Start time", "value": 36})",
        R"({"do": "key", "id": 79, "component": "base", "time": 8, "value": 12})",
        R"({"do": "set", "id": 83, "slot": "Field of view", "value": 0.6})",
    };
    for (const char* edit : edits) EXPECT_TRUE(Succeeded(client.Ask(edit))) << edit;
    rapidjson::Document state = Parsed(client.Ask(R"({"do": "state"})"));
    EXPECT_EQ(state["beat"].GetDouble(), std::stod(beat));
    EXPECT_EQ(state["undo"].GetInt(), 3);

    // Paths that cannot take a file are refused, leave nothing behind and
    // never keep the preview waiting (a pipe without a reader).
    ASSERT_EQ(mkfifo((production / "pipe.png").c_str(), 0600), 0);
    for (const char* path : {"no/such/folder/edited.png", "pipe.png", "engine"}) {
        rapidjson::Document refused =
            Parsed(client.Ask(std::string(R"({"do": "frame", "file": ")") + path + R"("})"));
        EXPECT_FALSE(refused["ok"].GetBool()) << path;
        EXPECT_NE(
            std::string(refused["error"].GetString()).find(std::string("Cannot write ") + path),
            std::string::npos)
            << refused["error"].GetString();
    }
    EXPECT_FALSE(fs::exists(production / "no"));
    EXPECT_FALSE(fs::exists(production / "engine.part"));

    rapidjson::Document frame =
        Parsed(client.Ask(R"({"do": "frame", "file": "edited.png", "tag": "f"})"));
    ASSERT_TRUE(frame.HasMember("ok") && frame["ok"].GetBool()) << preview.Output();
    EXPECT_STREQ(frame["file"].GetString(), "edited.png");
    EXPECT_EQ(frame["width"].GetInt(), 320);
    EXPECT_EQ(frame["height"].GetInt(), 180);
    // The reply came once the file was complete: it reads whole, at the size told.
    const RgbImage edited = ReadPicture(production / "edited.png");
    EXPECT_EQ(edited.widthPx, 320);
    EXPECT_EQ(edited.heightPx, 180);
    EXPECT_FALSE(fs::exists(production / "edited.png.part"));
    ImageDifference change =
        ImageDifference::Between(ReadPicture(production / "before.png"), edited);
    EXPECT_FALSE(change.WithinGoldenTolerance()) << "the edits do not show: " << change.Describe();

    ASSERT_TRUE(Succeeded(client.Ask(R"({"do": "save"})")));
    const std::string saved = TempFolder::Read(production / "demo.vtr");
    for (int undo = 0; undo < 3; ++undo) EXPECT_TRUE(Succeeded(client.Ask(R"({"do": "undo"})")));
    ASSERT_TRUE(Succeeded(client.Ask(R"({"do": "save"})")));
    preview.Signal(SIGTERM);
    ExpectCleanExit();

    // Undone and saved, the file is what "cadence format" makes of the original.
    const fs::path formatted = temp.path / "formatted";
    fs::copy(BundledProduction, formatted, fs::copy_options::recursive);
    std::string output;
    ASSERT_EQ(
        RunProgram(PlayerPath, {"format", "demo.vtr"}, formatted, temp.path / "format.log", output),
        0)
        << output;
    EXPECT_TRUE(TempFolder::Read(production / "demo.vtr") ==
                TempFolder::Read(formatted / "demo.vtr"))
        << "undoing every edit does not save the original document";

    // The exporter renders the saved edits at the same beat, size and quality.
    const fs::path exported = temp.path / "exported";
    fs::copy(BundledProduction, exported, fs::copy_options::recursive);
    temp.Write("exported/demo.vtr", saved);
    std::vector<std::string> arguments = {"--size", "320x180", "--beat", beat};
    arguments.insert(arguments.end(), quality.begin(), quality.end());
    arguments.push_back((temp.path / "exported.png").string());
    ASSERT_EQ(RunProgram(ExportPath, arguments, exported, temp.path / "export.log", output), 0)
        << output;
    ImageDifference difference =
        ImageDifference::Between(ReadPicture(temp.path / "exported.png"), edited);
    EXPECT_TRUE(difference.WithinGoldenTolerance()) << difference.Describe();
}


// A scene built through the port while the production runs is drawn as the
// exporter draws the document saved right after; so is a removal, and its
// undo gives the frame before it back.
TEST_F(PreviewControlTest, StructureEditsShowWhatTheSavedDocumentExports) {
    ASSERT_TRUE(fs::exists(ExportPath)) << "build the cadence-export target first";
    const fs::path production = temp.path / "bundled";
    fs::copy(BundledProduction, production, fs::copy_options::recursive);
    const std::vector<std::string> quality = {"--quality", "draft"};
    StartWithControl(production, quality);
    ControlClient& client = *control;
    ASSERT_TRUE(Succeeded(client.Ask(R"({"do": "pause"})")));
    ASSERT_TRUE(Succeeded(client.Ask(R"({"do": "seek", "beat": 4})")));
    // Mesh 1 and solid material 19 of the bundled production, in a new scene
    // on track 3 for the first 8 beats.
    const char* const requests[] = {
        R"({"do": "add", "node": "Camera", "id": 500, "element": {"slots": {"Distance": {"default": 9}}}})",
        R"({"do": "add", "node": "Scene", "id": 501})",
        R"({"do": "add", "node": "Drawable", "id": 502})",
        R"({"do": "add", "node": "Clip", "id": 503, "element": {"slots": {"Track": {"default": 3}, "Clip Length": {"default": 8}}}})",
        R"({"do": "connect", "from": 1, "to": 502, "slot": "Mesh"})",
        R"({"do": "connect", "from": 19, "to": 502, "slot": "Material"})",
        R"({"do": "connect", "from": 502, "to": 501, "slot": "Drawables"})",
        R"({"do": "connect", "from": 500, "to": 501, "slot": "Camera"})",
        R"({"do": "connect", "from": 501, "to": 503, "slot": "scene"})",
        R"({"do": "connect", "from": 503, "to": 104, "slot": "clips"})",
    };
    for (const char* request : requests) {
        const std::string reply = client.Ask(request);
        ASSERT_TRUE(Succeeded(reply)) << request << "\n" << reply;
    }

    // The preview's frame, and the exporter's of the document saved now.
    int shot = 0;
    auto frameAndExport = [&](RgbImage& shown, RgbImage& exported) {
        const std::string name = "shot" + std::to_string(shot++);
        ASSERT_TRUE(Succeeded(client.Ask(R"({"do": "frame", "file": ")" + name + R"(.png"})")));
        shown = ReadPicture(production / (name + ".png"));
        ASSERT_TRUE(Succeeded(client.Ask(R"({"do": "save"})")));
        const fs::path folder = temp.path / ("export-" + name);
        fs::copy(BundledProduction, folder, fs::copy_options::recursive);
        temp.Write("export-" + name + "/demo.vtr", TempFolder::Read(production / "demo.vtr"));
        std::vector<std::string> arguments = {"--size", "320x180", "--beat", "4"};
        arguments.insert(arguments.end(), quality.begin(), quality.end());
        arguments.push_back((temp.path / (name + "-exported.png")).string());
        std::string output;
        ASSERT_EQ(RunProgram(ExportPath, arguments, folder, temp.path / "export.log", output), 0)
            << output;
        exported = ReadPicture(temp.path / (name + "-exported.png"));
    };
    RgbImage built, builtExported;
    frameAndExport(built, builtExported);
    ImageDifference same = ImageDifference::Between(builtExported, built);
    EXPECT_TRUE(same.WithinGoldenTolerance()) << "after adding: " << same.Describe();

    ASSERT_TRUE(Succeeded(client.Ask(R"({"do": "remove", "ids": [502]})")));
    RgbImage removed, removedExported;
    frameAndExport(removed, removedExported);
    same = ImageDifference::Between(removedExported, removed);
    EXPECT_TRUE(same.WithinGoldenTolerance()) << "after removing: " << same.Describe();

    ASSERT_TRUE(Succeeded(client.Ask(R"({"do": "undo"})")));
    ASSERT_TRUE(Succeeded(client.Ask(R"({"do": "frame", "file": "undone.png"})")));
    same = ImageDifference::Between(built, ReadPicture(production / "undone.png"));
    EXPECT_TRUE(same.WithinGoldenTolerance()) << "after undoing the removal: " << same.Describe();
    preview.Signal(SIGTERM);
    ExpectCleanExit();
}

// Nodes copied in one preview and pasted into another production land with
// fresh ids, connect to no node that production lacks, and the saved
// document passes "cadence check".
TEST_F(PreviewControlTest, NodesCopiedInOnePreviewPasteIntoAnotherProduction) {
    const fs::path bundled = temp.path / "bundled";
    fs::copy(BundledProduction, bundled, fs::copy_options::recursive);
    StartWithControl(bundled);
    // Drawable 47 with its solid material 19; its mesh 6 stays outside.
    rapidjson::Document copied = Parsed(control->Ask(R"({"do": "copy", "ids": [47, 19]})"));
    ASSERT_TRUE(copied["ok"].GetBool());
    const std::string text = copied["text"].GetString();
    preview.Signal(SIGTERM);
    ExpectCleanExit();
    control.reset();

    // The small test production: no node 6 there is a mesh.
    windowId.clear();
    StartWithControl();
    rapidjson::Document request(rapidjson::kObjectType);
    auto& allocator = request.GetAllocator();
    request.AddMember("do", "paste", allocator);
    request.AddMember("text", rapidjson::Value(text.c_str(), allocator), allocator);
    request.AddMember("x", 400, allocator);
    request.AddMember("y", 40, allocator);
    rapidjson::StringBuffer line;
    rapidjson::Writer<rapidjson::StringBuffer> writer(line);
    request.Accept(writer);
    rapidjson::Document pasted = Parsed(control->Ask(line.GetString()));
    ASSERT_TRUE(pasted["ok"].GetBool()) << pasted["error"].GetString();
    const int drawable = pasted["ids"]["47"].GetInt();
    const int material = pasted["ids"]["19"].GetInt();
    EXPECT_GT(drawable, 6);
    EXPECT_GT(material, 6);
    rapidjson::Document element =
        Parsed(control->Ask(R"({"do": "get", "id": )" + std::to_string(drawable) + "}"));
    const rapidjson::Value& slots = element["element"]["slots"];
    EXPECT_EQ(slots["Material"].GetInt(), material) << "links among the copied nodes follow them";
    EXPECT_FALSE(slots.HasMember("Mesh")) << "no mesh 6 here: the slot keeps its default";
    ASSERT_TRUE(Succeeded(control->Ask(R"({"do": "save"})")));
    preview.Signal(SIGTERM);
    ExpectCleanExit();
    std::string output;
    EXPECT_EQ(RunProgram(PlayerPath, {"check"}, temp.path / "production", temp.path / "check.log",
                         output),
              0)
        << output;
}

// The graph panel under the mouse and the keys: F4, Tab over its canvas, the
// class typed and Enter add a node as one step, which Ctrl+Z takes back; the
// document saved after is in the canonical form.
TEST_F(PreviewControlTest, TheGraphPanelsMenuAddsANodeThatUndoTakesBack) {
    // Large enough for the graph panel to fill the window above the timeline.
    StartPreview({"--size", "640x360", "--control", socketPath});
    ASSERT_TRUE(preview.WaitForOutput("Control port listening on", DeadlineSeconds))
        << preview.Output();
    ControlClient client(socketPath, DeadlineSeconds);
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(Succeeded(client.Ask(R"({"do": "pause"})")));
    auto count = [&client](const char* className) {
        rapidjson::Document nodes = Parsed(client.Ask(R"({"do": "nodes"})"));
        int found = 0;
        for (const auto& node : nodes["nodes"].GetArray())
            if (std::string(node["node"].GetString()) == className) ++found;
        return found;
    };
    const int before = count("Vec3");
    std::string ignored;
    // The first move into the window only enters it; the second places the pointer.
    for (const char* y : {"90", "100"}) {
        Tool({"mousemove", "--window", windowId, "320", y}, ignored);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    Tool({"key", "--window", windowId, "F4"}, ignored);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Tool({"key", "--window", windowId, "Tab"}, ignored);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Tool({"type", "--window", windowId, "--delay", "120", "Vec3"}, ignored);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Tool({"key", "--window", windowId, "Return"}, ignored);
    int now = before;
    for (int tries = 0; tries < 40 && now == before; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        now = count("Vec3");
    }
    EXPECT_EQ(now, before + 1) << preview.Output();
    Tool({"key", "--window", windowId, "ctrl+z"}, ignored);
    for (int tries = 0; tries < 40 && now != before; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        now = count("Vec3");
    }
    EXPECT_EQ(now, before);
    Tool({"key", "--window", windowId, "ctrl+s"}, ignored);
    ASSERT_TRUE(preview.WaitForOutput("Saved demo.vtr (", DeadlineSeconds)) << preview.Output();
    std::string output;
    EXPECT_EQ(RunProgram(PlayerPath, {"format", "--check", "demo.vtr"}, temp.path / "production",
                         temp.path / "format.log", output),
              0)
        << output;
    preview.Signal(SIGTERM);
    ExpectCleanExit();
}

}  // namespace
