// Runs the built player on a short production in a temporary folder, on a
// private virtual display, and reads its log and exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "support/ChildProcess.h"
#include "support/VirtualDisplay.h"
#include "support/TempFolder.h"
#include "support/TestProduction.h"

namespace fs = std::filesystem;

namespace {

const char PlayerPath[] = CADENCE_BINARY_DIR "/bin/cadence";
const int DeadlineSeconds = 300;  // a hang guard, far above any normal run

struct PlayerRun {
    ChildResult result;
    std::string log;
};

// Gives each test a fresh production folder and runs the player on it as a separate process, so a
// test may delete or damage files without affecting the next one. The virtual display and the
// generated music are shared by the whole suite; SetUp copies the music, so removing demo.mp3 from
// a production leaves the source intact.
class PlayerEndToEndTest : public ::testing::Test {
protected:
    // googletest calls this once per suite, and again for PlayerFailureTest, which inherits it and
    // fills the same static members after TearDownTestSuite has emptied them.
    static void SetUpTestSuite() {
        display = std::make_unique<VirtualDisplay>(320, 240);
        music = std::make_unique<TempFolder>();
        std::string ffmpegLog;
        // The outcome is not checked here; SetUp looks for demo.mp3 instead, so a missing or
        // failing ffmpeg fails each test with a clear message. The tone lasts 3 seconds, longer
        // than the movie's 4 beats at 240 BPM, which take 1 second.
        RunChild("ffmpeg",
                 {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "sine=frequency=440:duration=3:sample_rate=44100", "-ac", "2", "-b:a", "128k",
                  "demo.mp3"},
                 music->path.string(), {}, (music->path / "ffmpeg.log").string(), DeadlineSeconds,
                 ffmpegLog);
    }
    static void TearDownTestSuite() {
        display.reset();
        music.reset();
    }

    void SetUp() override {
        // A failed assertion in SetUp makes googletest skip the test body, so no test runs the
        // player without its binary, a display and music.
        ASSERT_TRUE(fs::exists(PlayerPath)) << "build the cadence target first: " << PlayerPath;
        ASSERT_FALSE(display->Name().empty()) << display->Failure();
        ASSERT_TRUE(fs::exists(music->path / "demo.mp3")) << "ffmpeg could not make demo.mp3";
        production = temp.path / "production";
        TestProduction::Write(temp, "production");
        fs::copy_file(music->path / "demo.mp3", production / "demo.mp3");
    }

    std::vector<ChildProcess::EnvironmentChange> Environment() const {
        return {{"DISPLAY", display->Name()},
                {"SDL_AUDIODRIVER", std::string("dummy")},
                // The GL driver leaks at exit; the player's own objects live to the end.
                {"ASAN_OPTIONS", std::string("detect_leaks=0")}};
    }

    // Runs the player in folder (default: the production's).
    PlayerRun Play(std::vector<ChildProcess::EnvironmentChange> changes = {},
                   const std::vector<std::string>& arguments = {}, fs::path folder = {}) {
        // The full course of a run: defaults plus changes, the player started in folder and waited
        // for up to the deadline, then checks that hold for every test that comes through here.
        std::vector<ChildProcess::EnvironmentChange> environment = Environment();
        // Changes go after the defaults because tests set variables again that are already there,
        // such as DISPLAY or SDL_AUDIODRIVER, and depend on the later entry winning.
        environment.insert(environment.end(), changes.begin(), changes.end());
        PlayerRun run;
        if (folder.empty()) folder = production;
        run.result = RunChild(PlayerPath, arguments, folder.string(), environment,
                              (temp.path / "player.log").string(), DeadlineSeconds, run.log);
        EXPECT_FALSE(run.result.timedOut) << run.log;
        // Undefined behaviour and memory errors reported by a sanitizer build fail the run here,
        // even where the exit status and messages are as expected.
        EXPECT_EQ(Find(run.log, "runtime error"), std::string::npos) << run.log;
        EXPECT_EQ(Find(run.log, "AddressSanitizer"), std::string::npos) << run.log;
        return run;
    }

    static size_t Find(const std::string& log, const std::string& fragment) {
        return log.find(fragment);
    }

public:
    // Public, like WriteFile, because the arrange functions in FailureCases are lambdas outside
    // the class and reach the fixture only through a reference.
    const fs::path& Production() const { return production; }
    void WriteFile(const std::string& relative, const std::string& text) const {
        temp.Write("production/" + relative, text);
    }

protected:
    static std::unique_ptr<VirtualDisplay> display;
    static std::unique_ptr<TempFolder> music;
    TempFolder temp;
    fs::path production;
};

std::unique_ptr<VirtualDisplay> PlayerEndToEndTest::display;
std::unique_ptr<TempFolder> PlayerEndToEndTest::music;

TEST_F(PlayerEndToEndTest, ShowsLoadingScreenPlaysAndEndsWithTheMovie) {
    PlayerRun run = Play();
    EXPECT_TRUE(run.result.exited) << run.log;
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    size_t window = Find(run.log, "Window open: 320 x 240");
    size_t loading = Find(run.log, "Loading screen shown");
    size_t loaded = Find(run.log, "Production loaded:");
    // The frame count that follows is left out, since it depends on how fast the machine renders;
    // the check for "after 0 frames" only asks that there was at least one.
    size_t ended = Find(run.log, "Playback ended by end of movie after ");
    // These come first because npos is the largest size_t: a missing "Playback ended" would
    // otherwise pass the order check loaded < ended.
    ASSERT_NE(window, std::string::npos) << run.log;
    ASSERT_NE(loading, std::string::npos) << run.log;
    ASSERT_NE(loaded, std::string::npos) << run.log;
    ASSERT_NE(ended, std::string::npos) << run.log;
    EXPECT_LT(window, loading);
    EXPECT_LT(loading, loaded) << "the loading screen shows before the production is read";
    EXPECT_LT(loaded, ended);
    EXPECT_NE(Find(run.log, "4 beats at 240 BPM"), std::string::npos) << run.log;
    EXPECT_EQ(Find(run.log, "after 0 frames"), std::string::npos) << run.log;
    EXPECT_EQ(Find(run.log, "Can't initialize audio"), std::string::npos) << run.log;
}

// The player takes the quality options and nothing else.
TEST_F(PlayerEndToEndTest, TakesQualityOptionsOnly) {
    PlayerRun draft = Play({}, {"--quality", "draft", "--shadow-size", "512"});
    EXPECT_EQ(draft.result.exitStatus, 0) << draft.log;
    EXPECT_NE(Find(draft.log, "Playback ended by end of movie"), std::string::npos) << draft.log;

    PlayerRun invalid = Play({}, {"--samples", "9"});
    EXPECT_EQ(invalid.result.exitStatus, 2) << invalid.log;
    EXPECT_NE(Find(invalid.log, "Invalid sample count \"9\""), std::string::npos) << invalid.log;
    EXPECT_NE(Find(invalid.log, "Usage: cadence play [FOLDER] [quality options]"),
              std::string::npos)
        << invalid.log;
    // Arguments have to be judged before anything opens: the same run must not have reached the
    // window.
    EXPECT_EQ(Find(invalid.log, "Window open"), std::string::npos) << invalid.log;

    PlayerRun unknown = Play({}, {"--size", "320x200"});
    EXPECT_EQ(unknown.result.exitStatus, 2) << unknown.log;
    EXPECT_NE(Find(unknown.log, "Unknown option \"--size\""), std::string::npos) << unknown.log;

    PlayerRun help = Play({}, {"play", "--help"});
    EXPECT_EQ(help.result.exitStatus, 0) << help.log;
    EXPECT_NE(Find(help.log, "--quality draft"), std::string::npos) << help.log;
}

TEST_F(PlayerEndToEndTest, ReportsTheAudioDevices) {
    PlayerRun run = Play();
    EXPECT_NE(Find(run.log, "]: dev 1: "), std::string::npos) << run.log;
}

TEST_F(PlayerEndToEndTest, PlaysTheMusicFromTheFile) {
    fs::path audioOut = temp.path / "audio.raw";
    // SDL's disk driver writes the mixed samples to the named file in place of a device, which
    // lets the test inspect what would have been heard. Both entries follow the defaults and so
    // replace the dummy driver.
    PlayerRun run =
        Play({{"SDL_AUDIODRIVER", std::string("disk")}, {"SDL_DISKAUDIOFILE", audioOut.string()}});
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    std::string samples = TempFolder::Read(audioOut);
    // Stays false for an empty file as well as for one of zero bytes; a single non-zero byte is
    // enough to pass.
    bool heard = false;
    for (char byte : samples) heard = heard || byte != 0;
    EXPECT_TRUE(heard) << samples.size() << " bytes of silence";
}

// Started elsewhere with the production's folder, the player reads the
// stubs, both documents and the music from that folder.
TEST_F(PlayerEndToEndTest, PlaysTheFolderItIsGivenFromAnotherWorkingFolder) {
    fs::path audioOut = temp.path / "audio.raw";
    fs::create_directories(temp.path / "elsewhere");
    // The folder is relative to the working folder, elsewhere, so it leads to the production
    // beside it. The test puts no production files into elsewhere, so one opened relative to the
    // working folder instead of the given one would be missing.
    PlayerRun run =
        Play({{"SDL_AUDIODRIVER", std::string("disk")}, {"SDL_DISKAUDIOFILE", audioOut.string()}},
             {"play", "../production", "--quality", "draft"}, temp.path / "elsewhere");
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    EXPECT_NE(Find(run.log, "Loading screen shown"), std::string::npos) << run.log;
    EXPECT_NE(Find(run.log, "4 beats at 240 BPM"), std::string::npos) << run.log;
    EXPECT_NE(Find(run.log, "Playback ended by end of movie"), std::string::npos) << run.log;
    std::string samples = TempFolder::Read(audioOut);
    bool heard = false;
    for (char byte : samples) heard = heard || byte != 0;
    EXPECT_TRUE(heard) << "the music of the folder plays";
}

TEST_F(PlayerEndToEndTest, WithoutMusicFilePlaysSilently) {
    fs::remove(production / "demo.mp3");
    PlayerRun run = Play();
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    EXPECT_EQ(Find(run.log, "demo.mp3"), std::string::npos) << "no message for missing music\n"
                                                            << run.log;
}

// Named pipes as a stub and as the music (as an archive can carry them): the
// player names each once, skips it and plays; a plain open would wait for ever.
TEST_F(PlayerEndToEndTest, PipesInTheProductionAreSkippedWithoutWaiting) {
    ASSERT_EQ(mkfifo((production / "engine/main/extra.shader").c_str(), 0600), 0);
    // mkfifo fails with EEXIST if the name is taken, so the regular file has to go first.
    fs::remove(production / "demo.mp3");
    ASSERT_EQ(mkfifo((production / "demo.mp3").c_str(), 0600), 0);
    PlayerRun run = Play();
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    EXPECT_NE(Find(run.log, "Playback ended by end of movie"), std::string::npos) << run.log;
    for (const char* warning :
         {"Ignoring engine/main/extra.shader: it is a named pipe, not a regular file",
          "Ignoring demo.mp3: it is a named pipe, not a regular file"}) {
        size_t first = Find(run.log, warning);
        EXPECT_NE(first, std::string::npos) << run.log;
        EXPECT_EQ(run.log.find(warning, first + 1), std::string::npos) << "named once\n" << run.log;
    }
}

TEST_F(PlayerEndToEndTest, AudioThatCannotStartLeavesThePlayerSilent) {
    PlayerRun run = Play({{"SDL_AUDIODRIVER", std::string("no-such-driver")}});
    EXPECT_NE(Find(run.log, "Can't initialize audio"), std::string::npos) << run.log;
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    EXPECT_NE(Find(run.log, "Playback ended by end of movie"), std::string::npos) << run.log;
}

TEST_F(PlayerEndToEndTest, TerminationSignalsEndTheLoopCleanly) {
    // The movie has to be still running when the signal arrives; the short default one could end
    // first and log the end of the movie as its reason.
    WriteFile("demo.vtr", TestProduction::MovieDocument(60.0f, 100000.0f));
    for (int signalNumber : {SIGTERM, SIGINT}) {
        std::vector<ChildProcess::EnvironmentChange> environment = Environment();
        // Play returns only after the player has ended, so this test starts the process itself to
        // be able to act on it midway.
        ChildProcess player;
        ASSERT_TRUE(player.Start(PlayerPath, {}, production.string(), environment,
                                 (temp.path / "player.log").string()));
        ASSERT_TRUE(player.WaitForOutput("Production loaded:", DeadlineSeconds)) << player.Output();
        player.Signal(signalNumber);
        ChildResult result = player.Wait(DeadlineSeconds);
        std::string log = player.Output();
        // By default SIGTERM and SIGINT kill a process, so a normal exit with status 0 shows that
        // the player handles them.
        EXPECT_TRUE(result.exited) << log;
        EXPECT_EQ(result.exitStatus, 0) << log;
        EXPECT_NE(Find(log, "Playback ended by signal"), std::string::npos) << log;
        EXPECT_EQ(Find(log, "window closed"), std::string::npos) << log;
    }
}

// A fault in a stub that four built-in passes share: reported once at the
// stub's line, the other passes get a line each, the summary comes after the
// start-up and again at the end, and the player still plays.
TEST_F(PlayerEndToEndTest, AShaderFaultIsReportedOnceAtItsStubLine) {
    WriteFile("engine/main/postprocess/fullscreen-vertex.shader",
              ":name \"fullscreen-vertex\"\n:input vec3 aPosition\n:input vec2 aTexCoord\n"
              ":output vec2 texCoord\n\nSHADER {\n  texCoord = aTexCoord;;\n"
              "  gl_Position = vec4(aPosition 1.0);\n}\n");
    PlayerRun run = Play();
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    EXPECT_NE(Find(run.log, "]: engine/main/postprocess/fullscreen-vertex.shader:8:"),
              std::string::npos)
        << run.log;
    auto count = [&](const std::string& fragment) {
        size_t found = 0;
        for (size_t at = run.log.find(fragment); at != std::string::npos;
             at = run.log.find(fragment, at + 1))
            ++found;
        return found;
    };
    // Four passes use the stub: the first prints the full report and source, the other three refer
    // back to it.
    EXPECT_EQ(count("Generated vertex shader of the "), 1u) << run.log;
    EXPECT_EQ(count("#version 430 core"), 1u) << run.log;
    EXPECT_EQ(count("the same shader error as"), 3u) << run.log;
    // The leading "]: " and the final newline tie the match to the whole message, so a further
    // pass added to the list would make the count 0.
    const std::string summary =
        "]: 4 passes have no program: pass of postprocess/fullscreen-vertex and "
        "postprocess/gaussianblur-horizontal-first; pass of postprocess/fullscreen-vertex and "
        "postprocess/gaussianblur-horizontal; pass of postprocess/fullscreen-vertex and "
        "postprocess/gaussianblur-vertical; pass of postprocess/fullscreen-vertex and "
        "postprocess/gaussianblur-blend\n";
    EXPECT_EQ(count(summary), 2u) << run.log;
    size_t loaded = Find(run.log, "Production loaded:");
    size_t ended = Find(run.log, "Playback ended by end of movie");
    ASSERT_NE(ended, std::string::npos) << run.log;
    // find gives the first summary and rfind the last; with a count of 2 they are the two separate
    // lines, one after loading and one after playback.
    EXPECT_LT(loaded, Find(run.log, summary));
    EXPECT_LT(ended, run.log.rfind(summary)) << "said again at the end";
}

TEST_F(PlayerEndToEndTest, WithoutFaultsNoSummary) {
    PlayerRun run = Play();
    EXPECT_EQ(Find(run.log, "no program"), std::string::npos) << run.log;
    EXPECT_EQ(Find(run.log, "\x1b["), std::string::npos) << "piped output has no colour codes";
}

TEST_F(PlayerEndToEndTest, SymbolicLinkLoopInStubFolderIsNotFollowed) {
    // The link points back to its own grandparent folder, so following it would reach
    // postprocess/loop again and again.
    fs::create_directory_symlink(production / "engine" / "main",
                                 production / "engine" / "main" / "postprocess" / "loop");
    PlayerRun run = Play();
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    EXPECT_NE(Find(run.log, "Not following symbolic link: engine/main/postprocess/loop"),
              std::string::npos)
        << run.log;
}

// A failure the player cannot go past, or one it recovers from.
struct FailureCase {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Called after SetUp has written a complete production and before the player starts; it
    // changes files through the fixture or adds to the environment changes.
    std::function<void(PlayerEndToEndTest&, std::vector<ChildProcess::EnvironmentChange>&)> arrange;
    int exitStatus;
    std::vector<std::string> messages;
};

// Found by googletest through argument-dependent lookup, so it must stay in FailureCase's
// namespace; otherwise failures would show the object's raw bytes.
void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

// Takes WithParamInterface instead of TestWithParam, because the base fixture already derives from
// ::testing::Test and a second Test base would be ambiguous.
class PlayerFailureTest : public PlayerEndToEndTest,
                          public ::testing::WithParamInterface<FailureCase> {};

using Env = std::vector<ChildProcess::EnvironmentChange>;

// Rows with status 1 stop the player and end with a "Cannot play: " line; rows with status 0 must
// play to the end, some after a warning. GivesItsMessageAndStatus chooses its further checks by
// the status.
const FailureCase FailureCases[] = {
    {"ProductionMissing",
     [](PlayerEndToEndTest& t, Env&) { fs::remove(t.Production() / "demo.vtr"); },
     1,
     {"Cannot open file for read: demo.vtr", "Cannot play: demo.vtr is missing or unreadable"}},
    {"ProductionUnreadable",
     [](PlayerEndToEndTest& t, Env&) {
         fs::remove(t.Production() / "demo.vtr");
         fs::create_directory(t.Production() / "demo.vtr");
     },
     1,
     {"Cannot play: demo.vtr is missing or unreadable"}},
    {"ProductionNotADocument",
     [](PlayerEndToEndTest& t, Env&) { t.WriteFile("demo.vtr", "{ no"); },
     1,
     {"Cannot play: demo.vtr holds no document"}},
    {"ProductionWithoutMovie",
     [](PlayerEndToEndTest& t, Env&) {
         // Valid JSON with a document and properties but no movie slot; the next row swaps the
         // two, so each missing part has its own message.
         t.WriteFile("demo.vtr", R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"properties": 3}},
  {"node": "Properties", "id": 3}]})");
     },
     1,
     {"Cannot play: demo.vtr has no movie"}},
    {"ProductionWithoutProperties",
     [](PlayerEndToEndTest& t, Env&) {
         t.WriteFile("demo.vtr", R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"movie": 2}},
  {"node": "Movie", "id": 2}]})");
     },
     1,
     {"Cannot play: demo.vtr has no properties"}},
    {"RequiredStubsMissing",
     [](PlayerEndToEndTest& t, Env&) {
         // Two stubs go, so that the run must name both and give the count 2 in its last line
         // rather than stop at the first.
         fs::remove(t.Production() / "engine/main/uber.shader");
         fs::remove(t.Production() / "engine/main/postprocess/gaussianblur-blend.shader");
     },
     1,
     {"Required shader stub missing: uber",
      "Required shader stub missing: postprocess/gaussianblur-blend",
      "Cannot play: 2 required shader stubs are missing in engine/main/: uber, "
      "postprocess/gaussianblur-blend"}},
    {"NoDisplay",
     [](PlayerEndToEndTest&, Env& env) {
         env.push_back({"DISPLAY", std::nullopt});
     },
     1,
     {"No X display", "Cannot play: no full-screen window with an OpenGL 4.3 context"}},
    {"NoOpenGL43",
     [](PlayerEndToEndTest&, Env& env) {
         // Read by Mesa's drivers, which then offer only OpenGL 3.3, below the 4.3 the player asks
         // for.
         env.push_back({"MESA_GL_VERSION_OVERRIDE", std::string("3.3COMPAT")});
     },
     1,
     {"Cannot create an OpenGL 4.3 context",
      "Cannot play: no full-screen window with an OpenGL 4.3 context"}},
    {"MusicNotDecodable",
     [](PlayerEndToEndTest& t, Env&) { t.WriteFile("demo.mp3", "this is not music\n"); },
     0,
     {"Cannot decode demo.mp3: ", "; going on without music", "Playback ended by end of movie"}},
    {"MusicEmpty",
     [](PlayerEndToEndTest& t, Env&) { t.WriteFile("demo.mp3", ""); },
     0,
     {"Cannot decode demo.mp3: the file is empty; going on without music",
      "Playback ended by end of movie"}},
    {"LoadingScreenMissing",
     [](PlayerEndToEndTest& t, Env&) { fs::remove(t.Production() / "loading.vtr"); },
     0,
     {"No loading screen: loading.vtr is missing or unreadable", "Playback ended by end of movie"}},
    {"LoadingScreenWithoutMovie",
     [](PlayerEndToEndTest& t, Env&) {
         t.WriteFile("loading.vtr", R"({"nodes": [{"node": "Document", "id": 1}]})");
     },
     0,
     {"No loading screen: loading.vtr has no movie", "Playback ended by end of movie"}},
    {"LoadingScreenNotADocument",
     [](PlayerEndToEndTest& t, Env&) { t.WriteFile("loading.vtr", "[]"); },
     0,
     {"No loading screen: loading.vtr holds no document", "Playback ended by end of movie"}},
    {"ProductionNestedTooDeep",
     [](PlayerEndToEndTest& t, Env&) { t.WriteFile("demo.vtr", std::string(150000, '[')); },
     1,
     {"demo.vtr nests arrays and objects deeper than 1000 levels",
      "Cannot play: demo.vtr holds no document"}},
    {"LoadingScreenNestedTooDeep",
     [](PlayerEndToEndTest& t, Env&) { t.WriteFile("loading.vtr", std::string(150000, '[')); },
     0,
     {"loading.vtr nests arrays and objects deeper than 1000 levels",
      "No loading screen: loading.vtr holds no document", "Playback ended by end of movie"}},
    {"DeepDrawableChainPlays",
     [](PlayerEndToEndTest& t, Env&) {
         // A document that must play, among the failures: it checks that a chain of 10000 stops
         // neither loading nor playback. The log's 10006 leaves 6 nodes besides the chain.
         t.WriteFile("demo.vtr", TestProduction::DrawableChainDocument(10000, 240.0f, 1.0f));
     },
     0,
     {"Production loaded: 10006 nodes", "Playback ended by end of movie"}},
};

TEST_P(PlayerFailureTest, GivesItsMessageAndStatus) {
    const FailureCase& failure = GetParam();
    Env changes;
    failure.arrange(*this, changes);
    PlayerRun run = Play(changes);
    EXPECT_TRUE(run.result.exited) << run.log;
    EXPECT_EQ(run.result.exitStatus, failure.exitStatus) << run.log;
    for (const std::string& message : failure.messages)
        EXPECT_NE(Find(run.log, message), std::string::npos) << message << "\n" << run.log;
    // A player that cannot start says so once, as the last thing it reports.
    size_t cannotPlay = Find(run.log, "Cannot play: ");
    if (failure.exitStatus != 0) {
        // Fatal, because npos + 1 below would wrap to 0 and search from the start.
        ASSERT_NE(cannotPlay, std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("Cannot play: ", cannotPlay + 1), std::string::npos) << run.log;
        // Less or equal, since the final message itself starts at cannotPlay; a message absent
        // from the log gives npos and fails here too.
        for (const std::string& message : failure.messages)
            EXPECT_LE(Find(run.log, message), cannotPlay) << message << "\n" << run.log;
    } else {
        EXPECT_EQ(cannotPlay, std::string::npos) << run.log;
    }
    // One line for undecodable music: the decoder library adds nothing of its own.
    if (Find(run.log, "Cannot decode demo.mp3") != std::string::npos) {
        // The player's own log lines begin with '[', so any other non-empty line comes from a
        // library writing to the same output.
        std::istringstream lines(run.log);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(line.empty() || line[0] == '[') << "not the player's: " << line;
    }
}

// In a sanitizer build the leak check runs at exit; what system libraries keep
// to the end is suppressed, so only a leak of the player's own would fail it.
TEST_F(PlayerEndToEndTest, ExitsCleanlyWithTheLeakCheckOn) {
    // Both variables are removed: the first undoes the detect_leaks=0 from Environment, the second
    // keeps options of the calling shell from deciding the result.
    PlayerRun run = Play({{"ASAN_OPTIONS", std::nullopt}, {"LSAN_OPTIONS", std::nullopt}});
    EXPECT_EQ(run.result.exitStatus, 0) << run.log;
    EXPECT_EQ(Find(run.log, "LeakSanitizer"), std::string::npos) << run.log;
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerFailureTest, ::testing::ValuesIn(FailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
