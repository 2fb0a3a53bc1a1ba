/*
 * Runs the player's start-up and shut-down functions against a small production on disk and checks
 * what they leave behind. StartUp reads the production below the working folder, fills the
 * Playback it is handed and sets the global service pointers; ShutDown takes both back. Tests that
 * need another production or other settings change them before calling Start. Failed starts are
 * checked as closely as good ones, through the services still missing and the messages logged.
 */
#include "app/StartUp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "render/EngineServices.h"
#include "render/OpenGLAPI.h"
#include "render/ProgramCache.h"
#include "render/RenderTargets.h"
#include "support/GLCallLog.h"
#include "graph/Document.h"
#include "scene/MovieNode.h"
#include "support/SharedWindow.h"
#include "support/LogCapture.h"
#include "support/TestProduction.h"

namespace {

// Runs start-up in-process, in a temporary production folder, on the shared
// window's context; each test ends with ShutDown and the old working folder.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string failure;
        window = SharedWindow(failure);
        ASSERT_NE(window, nullptr) << failure;
        // Writes the production and makes its folder the working one, keeping the old one for
        // TearDown. Tests can therefore overwrite files under temp before Start reads them.
        ASSERT_TRUE(TestProduction::WriteAndEnter(temp, previousFolder));
    }
    void TearDown() override {
        // Runs after every test, including those that failed to start or have already shut down,
        // so ShutDown has to accept a Playback in any of these states.
        ShutDown(playback);
        EXPECT_EQ(chdir(previousFolder.c_str()), 0);
    }

    bool Start() { return StartUp(Vec2(320.0f, 180.0f), *window, playback); }

    // The services are global, so one left set would leak into the next test.
    static void ExpectNoServices() {
        EXPECT_EQ(EngineServices::openGL, nullptr);
        EXPECT_EQ(EngineServices::gpuResources, nullptr);
        EXPECT_EQ(EngineServices::stubLibrary, nullptr);
        EXPECT_EQ(EngineServices::builtinPasses, nullptr);
    }

    SdlWindow* window = nullptr;
    TempFolder temp;
    std::string previousFolder;
    Playback playback;
    // As a member it captures from before SetUp, so start-up messages are there for every test.
    LogCapture log;
};

TEST_F(StartUpTest, LeavesEverythingThePlayerNeeds) {
    ASSERT_TRUE(Start()) << (log.Messages().empty() ? "" : log.Messages().back().text);
    EXPECT_NE(EngineServices::openGL, nullptr);
    EXPECT_NE(EngineServices::gpuResources, nullptr);
    EXPECT_NE(EngineServices::stubLibrary, nullptr);
    EXPECT_NE(EngineServices::builtinPasses, nullptr);
    EXPECT_NE(playback.renderTargets, nullptr);
    EXPECT_NE(playback.loadingDocument, nullptr);
    ASSERT_NE(playback.production, nullptr);
    // The movie must be the very node the document's slot points to, not an equal one; the cast
    // brings both sides to Node pointers.
    EXPECT_EQ(static_cast<Node*>(playback.movie), playback.production->movie.Source());
    // Length and tempo come from the written demo.vtr. Defaults would show as 0 and 135, as the
    // last test has it.
    EXPECT_EQ(playback.lengthInBeats, 4.0f);
    EXPECT_EQ(playback.beatsPerMinute, 240.0f);
    EXPECT_EQ(playback.renderSize, Vec2(320.0f, 180.0f));
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.At(Error).empty()) << log.At(Error).front();
}

// Each distinct program is compiled and linked once, and start-up says how many
// programs its passes needed.
TEST_F(StartUpTest, BuildsEachDistinctProgramOnceAndSaysSo) {
    // Has to exist before Start, or the calls made while building would go uncounted.
    GLCallLog calls;
    ASSERT_TRUE(Start());
    const ProgramCache& programs = EngineServices::openGL->Programs();
    // Without this, a start-up that built nothing would pass the counts below as 0 equal to 0.
    ASSERT_GT(programs.ProgramCount(), 0u);
    EXPECT_EQ(calls.Count("glLinkProgram"), programs.ProgramCount());
    // A program has two shaders, so 3 programs mean 6 compiles; more would mean that a program was
    // built again.
    EXPECT_EQ(calls.Count("glCompileShader"), 2 * programs.ProgramCount());
    // Stops before the build time, which changes from run to run; only its unit is checked,
    // separately.
    const std::string expected = "Built " + std::to_string(programs.ProgramCount()) +
                                 " programs for " + std::to_string(programs.UserCount()) +
                                 " passes in ";
    EXPECT_TRUE(log.Contains(expected)) << expected;
    EXPECT_TRUE(log.Contains(" ms"));
}

// The quality settings reach the layer and the render targets.
TEST_F(StartUpTest, TakesTheQualitySettings) {
    // Set before Start because start-up hands these on while it creates the layer and the targets.
    playback.quality.anisotropy = 1;
    playback.quality.shadowMapSize = 512;
    playback.quality.sampleCount = 1;
    ASSERT_TRUE(Start());
    EXPECT_EQ(EngineServices::openGL->Anisotropy(), 1);
    EXPECT_EQ(EngineServices::openGL->SampleCount(), 1);
    EXPECT_EQ(playback.renderTargets->ShadowMapSize(), 512);
}

TEST_F(StartUpTest, ShutDownClearsEveryService) {
    ASSERT_TRUE(Start());
    // TearDown shuts down once more, so this also covers a second call on the same Playback.
    ShutDown(playback);
    ExpectNoServices();
    EXPECT_EQ(playback.renderTargets, nullptr);
}

TEST_F(StartUpTest, EvaluationPassSkipsNodesThatAreNotReady) {
    // The clip has no scene, so it is not ready; the movie after it still operates.
    ASSERT_TRUE(Start());
    ASSERT_EQ(playback.nodes.size(), 4u);
    // The document comes last in the evaluation order, after the movie it refers to.
    EXPECT_EQ(playback.nodes.back(), static_cast<Node*>(playback.production));
    for (Node* node : playback.nodes) {
        // Expects both flags to be false: a node that is not ready must not have operated either.
        if (node->type == ClipType) EXPECT_FALSE(node->ready || node->operated);
        else EXPECT_TRUE(node->operated) << "node of type " << node->type;
    }
}

TEST_F(StartUpTest, ShutDownWithSolidMaterialsLogsNothingWrong) {
    // The library's teardown takes the text from the materials' embedded stubs:
    // that must not read as broken stubs.
    temp.Write("production/demo.vtr", R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"graphs": [5], "movie": 2, "properties": 3}},
  {"node": "Movie", "id": 2, "slots": {"clips": []}},
  {"node": "Properties", "id": 3},
  {"node": "Solid Material", "id": 4},
  {"node": "Graph", "id": 5, "slots": {"nodes": [4]}}
]})");
    ASSERT_TRUE(Start());
    // Drops what start-up logged, so that the checks below judge the shut-down alone.
    log.Clear();
    ShutDown(playback);
    EXPECT_TRUE(log.At(Error).empty()) << log.At(Error).front();
    EXPECT_TRUE(log.At(Warning).empty()) << log.At(Warning).front();
}

TEST_F(StartUpTest, MissingRequiredStubStopsBeforeTheBuiltinPasses) {
    // Removed after SetUp wrote the production and before Start reads it. The other stubs stay,
    // which is why the message counts exactly 1.
    std::filesystem::remove(temp.path /
                            "production/engine/main/postprocess/gaussianblur-vertical.shader");
    EXPECT_FALSE(Start());
    // Neither the built-in passes nor the production exists, so start-up gave up before reaching
    // either.
    EXPECT_EQ(EngineServices::builtinPasses, nullptr);
    EXPECT_EQ(playback.production, nullptr);
    EXPECT_TRUE(log.Contains("Required shader stub missing: postprocess/gaussianblur-vertical"));
    // One line per missing stub, then the one that says the player cannot go on.
    ASSERT_EQ(log.CountAt(Error), 2u);
    // Searched for, not compared whole, because a prefix ending in "]" stands before the message.
    EXPECT_NE(
        log.At(Error)[1].find("]: Cannot play: 1 required shader stub is missing in engine/main/: "
                              "postprocess/gaussianblur-vertical"),
        std::string::npos)
        << log.At(Error)[1];
    // A failed start may leave some services set. Shutting down here, ahead of TearDown, lets the
    // test see them cleared.
    ShutDown(playback);
    ExpectNoServices();
}

TEST_F(StartUpTest, ProductionWithoutPropertiesStopsStartUp) {
    // The document has a movie but no properties slot; that alone must stop start-up.
    temp.Write("production/demo.vtr", R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"movie": 2}}, {"node": "Movie", "id": 2}]})");
    EXPECT_FALSE(Start());
    EXPECT_TRUE(log.Contains("Cannot play: demo.vtr has no properties"));
    ShutDown(playback);
    ExpectNoServices();
}

TEST_F(StartUpTest, ProductionWithoutTempoPlaysAtTheDefault) {
    // Here the Properties node exists but gives neither tempo nor length, so start-up goes on with
    // 135 beats per minute and a length of 0.
    temp.Write("production/demo.vtr", R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"movie": 2, "properties": 3}},
  {"node": "Movie", "id": 2}, {"node": "Properties", "id": 3}]})");
    ASSERT_TRUE(Start());
    EXPECT_EQ(playback.beatsPerMinute, 135.0f);
    EXPECT_EQ(playback.lengthInBeats, 0.0f);
}

}  // namespace
