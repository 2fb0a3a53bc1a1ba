#include "app/ProductionSession.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "animation/TimeListeners.h"
#include "render/EngineServices.h"
#include "render/OpenGLAPI.h"
#include "render/ProgramCache.h"
#include "render/RenderTargets.h"
#include "render/GLObjectCounts.h"
#include "support/GLCallLog.h"
#include "graph/Document.h"
#include "scene/MovieNode.h"
#include "support/ProductionFolderTest.h"
#include "support/LogCapture.h"
#include "support/TestProduction.h"

namespace {

// Opens the session in-process, in a temporary production folder, on the shared
// window's context; each test ends with Close and the old working folder.
class ProductionSessionTest : public ProductionFolderTest {
protected:
    void TearDown() override {
        session.Close();
        ProductionFolderTest::TearDown();
    }

    bool Start() { return session.Open(Vec2(320.0f, 180.0f), *window); }

    static void ExpectNoServices() {
        EXPECT_EQ(EngineServices::openGL, nullptr);
        EXPECT_EQ(EngineServices::gpuResources, nullptr);
        EXPECT_EQ(EngineServices::stubLibrary, nullptr);
        EXPECT_EQ(EngineServices::builtinPasses, nullptr);
    }

    ProductionSession session;
    const Playback& playback = session.Current();
    LogCapture log;
};

TEST_F(ProductionSessionTest, OpenLeavesEverythingThePlayerNeeds) {
    ASSERT_TRUE(Start()) << (log.Messages().empty() ? "" : log.Messages().back().text);
    EXPECT_NE(EngineServices::openGL, nullptr);
    EXPECT_NE(EngineServices::gpuResources, nullptr);
    EXPECT_NE(EngineServices::stubLibrary, nullptr);
    EXPECT_NE(EngineServices::builtinPasses, nullptr);
    EXPECT_NE(playback.renderTargets, nullptr);
    EXPECT_NE(playback.loadingDocument, nullptr);
    ASSERT_NE(playback.production, nullptr);
    EXPECT_EQ(static_cast<Node*>(playback.movie), playback.production->movie.Source());
    EXPECT_EQ(playback.lengthInBeats, 4.0f);
    EXPECT_EQ(playback.beatsPerMinute, 240.0f);
    EXPECT_EQ(playback.renderSize, Vec2(320.0f, 180.0f));
    EXPECT_TRUE(session.IsOpen());
    EXPECT_TRUE(log.At(Error).empty()) << log.At(Error).front();
}

// Each distinct program is compiled and linked once, and start-up says how many
// programs its passes needed.
TEST_F(ProductionSessionTest, BuildsEachDistinctProgramOnceAndSaysSo) {
    GLCallLog calls;
    ASSERT_TRUE(Start());
    const ProgramCache& programs = EngineServices::openGL->Programs();
    ASSERT_GT(programs.ProgramCount(), 0u);
    EXPECT_EQ(calls.Count("glLinkProgram"), programs.ProgramCount());
    EXPECT_EQ(calls.Count("glCompileShader"), 2 * programs.ProgramCount());
    const std::string expected = "Built " + std::to_string(programs.ProgramCount()) +
                                 " programs for " + std::to_string(programs.UserCount()) +
                                 " passes in ";
    EXPECT_TRUE(log.Contains(expected)) << expected;
    EXPECT_TRUE(log.Contains(" ms"));
}

// The quality settings reach the layer and the render targets.
TEST_F(ProductionSessionTest, TakesTheQualitySettings) {
    RenderQuality quality;
    quality.anisotropy = 1;
    quality.shadowMapSize = 512;
    quality.sampleCount = 1;
    session.SetQuality(quality);
    ASSERT_TRUE(Start());
    EXPECT_EQ(EngineServices::openGL->Anisotropy(), 1);
    EXPECT_EQ(EngineServices::openGL->SampleCount(), 1);
    EXPECT_EQ(playback.renderTargets->ShadowMapSize(), 512);
}

TEST_F(ProductionSessionTest, CloseClearsEveryService) {
    ASSERT_TRUE(Start());
    session.Close();
    ExpectNoServices();
    EXPECT_EQ(playback.renderTargets, nullptr);
}

TEST_F(ProductionSessionTest, EvaluationPassSkipsNodesThatAreNotReady) {
    // The clip has no scene, so it is not ready; the movie after it still operates.
    ASSERT_TRUE(Start());
    ASSERT_EQ(playback.nodes.size(), 4u);
    EXPECT_EQ(playback.nodes.back(), static_cast<Node*>(playback.production));
    for (Node* node : playback.nodes) {
        if (node->type == ClipType) EXPECT_FALSE(node->ready || node->operated);
        else EXPECT_TRUE(node->operated) << "node of type " << node->type;
    }
}

TEST_F(ProductionSessionTest, CloseWithSolidMaterialsLogsNothingWrong) {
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
    log.Clear();
    session.Close();
    EXPECT_TRUE(log.At(Error).empty()) << log.At(Error).front();
    EXPECT_TRUE(log.At(Warning).empty()) << log.At(Warning).front();
}

TEST_F(ProductionSessionTest, MissingRequiredStubStopsBeforeTheBuiltinPasses) {
    std::filesystem::remove(temp.path /
                            "production/engine/main/postprocess/gaussianblur-vertical.shader");
    EXPECT_FALSE(Start());
    EXPECT_EQ(EngineServices::builtinPasses, nullptr);
    EXPECT_EQ(playback.production, nullptr);
    EXPECT_TRUE(log.Contains("Required shader stub missing: postprocess/gaussianblur-vertical"));
    // One line per missing stub, then the one that says the player cannot go on.
    ASSERT_EQ(log.CountAt(Error), 2u);
    EXPECT_NE(
        log.At(Error)[1].find("]: Cannot play: 1 required shader stub is missing in engine/main/: "
                              "postprocess/gaussianblur-vertical"),
        std::string::npos)
        << log.At(Error)[1];
    session.Close();
    ExpectNoServices();
}

TEST_F(ProductionSessionTest, ProductionWithoutPropertiesStopsStartUp) {
    temp.Write("production/demo.vtr", R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"movie": 2}}, {"node": "Movie", "id": 2}]})");
    EXPECT_FALSE(Start());
    EXPECT_TRUE(log.Contains("Cannot play: demo.vtr has no properties"));
    session.Close();
    ExpectNoServices();
}

TEST_F(ProductionSessionTest, ProductionWithoutTempoPlaysAtTheDefault) {
    temp.Write("production/demo.vtr", R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"movie": 2, "properties": 3}},
  {"node": "Movie", "id": 2}, {"node": "Properties", "id": 3}]})");
    ASSERT_TRUE(Start());
    EXPECT_EQ(playback.beatsPerMinute, 135.0f);
    EXPECT_EQ(playback.lengthInBeats, 0.0f);
}

// Every time-driven node must hold the frame's time before the movie pulls its
// values: the listeners run before the first OpenGL call of the frame.
TEST_F(ProductionSessionTest, FrameCallsTheTimeListenersBeforeTheMovieDraws) {
    ASSERT_TRUE(Start());
    struct Heard {
        GLCallLog* calls;
        std::vector<std::pair<float, size_t>> times;  // time, calls made before it came
    };
    GLCallLog calls;
    Heard heard{&calls, {}};
    auto listen = [](void* target, float timeInBeats) {
        Heard& into = *static_cast<Heard*>(target);
        into.times.emplace_back(timeInBeats, into.calls->Calls().size());
    };
    TimeListeners::Add(&heard, listen);
    session.RenderFrame(1.5f);
    TimeListeners::Remove(&heard, listen);
    ASSERT_EQ(heard.times.size(), 1u);
    EXPECT_EQ(heard.times[0].first, 1.5f);
    EXPECT_EQ(heard.times[0].second, 0u);
    EXPECT_GT(calls.Calls().size(), 0u) << "the movie drew";
}

// A production read from a folder other than the working one: its files, and
// the names in its messages, are found below that folder.
TEST_F(ProductionSessionTest, ReadsTheProductionInTheFolderItIsGiven) {
    TempFolder other;
    TestProduction::Write(other, "elsewhere");
    other.Write("elsewhere/demo.vtr", TestProduction::MovieDocument(120.0f, 8.0f));
    const std::string folder = (other.path / "elsewhere").string() + "/";
    {
        ProductionSession elsewhere(folder);
        ASSERT_TRUE(elsewhere.Open(Vec2(320.0f, 180.0f), *window));
        EXPECT_EQ(elsewhere.Current().lengthInBeats, 8.0f);
        EXPECT_EQ(elsewhere.Current().beatsPerMinute, 120.0f);
        EXPECT_NE(elsewhere.Current().loadingDocument, nullptr);
        EXPECT_EQ(elsewhere.MusicPath(), folder + "demo.mp3");
    }
    EXPECT_EQ(EngineServices::openGL, nullptr) << "the session closes as it goes";

    std::filesystem::remove(other.path / "elsewhere/demo.vtr");
    ProductionSession missing(folder);
    EXPECT_FALSE(missing.Open(Vec2(320.0f, 180.0f), *window));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_TRUE(log.Contains("Cannot play: " + folder + "demo.vtr is missing or unreadable"));
}

// Whether a failed rebuild keeps the last program is the session's setting,
// handed to the programs of each run it opens; nothing else remembers it.
TEST_F(ProductionSessionTest, KeepingTheLastProgramIsASettingOfTheSession) {
    session.SetKeepLastProgram(true);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(EngineServices::openGL->Programs().KeepsLastProgram());
    session.SetKeepLastProgram(false);
    EXPECT_FALSE(EngineServices::openGL->Programs().KeepsLastProgram());
    session.Close();

    ProductionSession other;
    ASSERT_TRUE(other.Open(Vec2(320.0f, 180.0f), *window));
    EXPECT_FALSE(EngineServices::openGL->Programs().KeepsLastProgram());
}

// Freeing on close gives back every OpenGL object the documents made; kept,
// the documents outlive the services as the player's do.
TEST_F(ProductionSessionTest, ClosingFreesTheDocumentsOnlyWhenSetTo) {
    const GLObjectCounts idle = LiveGLObjects();
    temp.Write("production/demo.vtr", R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"movie": 2, "properties": 3}},
  {"node": "Movie", "id": 2}, {"node": "Properties", "id": 3},
  {"node": "Texture", "id": 9, "width": 2, "height": 1, "type": "RGBA8", "base64": "AQIDBAUGBwg="}
]})");
    session.SetFreeDocumentsOnClose(true);
    ASSERT_TRUE(Start());
    EXPECT_GT(LiveGLObjects().textures, idle.textures);
    session.Close();
    EXPECT_EQ(LiveGLObjects().textures, idle.textures);
    EXPECT_TRUE(playback.productionModel.Empty());

    session.SetFreeDocumentsOnClose(false);
    ASSERT_TRUE(Start());
    session.Close();
    EXPECT_FALSE(playback.productionModel.Empty()) << "the documents live on";
    EXPECT_EQ(playback.production, nullptr) << "but the session no longer plays them";
}

}  // namespace

namespace {

// What a start-up logs, level and message without the prefix (the layer's
// warnings about a stage come from the function that finishes a build, not the
// one that builds at once), the build time left out: it differs run to run.
std::vector<std::string> StartUpLines(const LogCapture& log) {
    std::vector<std::string> lines;
    for (const CapturedLog& message : log.Messages()) {
        std::string text = message.text.substr(message.text.find("]: ") + 3);
        if (text.rfind("Built ", 0) == 0) text.erase(text.rfind(" in "));
        lines.push_back(std::to_string(message.level) + " " + text);
    }
    return lines;
}

}  // namespace

// Start-up builds the bundled production's programs side by side where the
// driver can, and logs what it logs when each program is built when first
// needed: the same messages in the same order, those of a stub that does not
// compile (reported in full once, then one line per pass) included.
TEST_F(ProductionSessionTest, StartUpLogsTheSameWithOrWithoutParallelBuilds) {
    TempFolder copy;
    const std::filesystem::path bundled = CADENCE_SOURCE_DIR "/production";
    for (const char* part : {"engine", "demo.vtr", "loading.vtr"})
        std::filesystem::copy(bundled / part, copy.path / part,
                              std::filesystem::copy_options::recursive);
    const std::string stub = "engine/main/material/solid/solidPass-fragment.shader";
    std::string text = TempFolder::Read(copy.path / stub);
    text.replace(text.find("float facing"), 0, "broken ");
    copy.Write(stub, text);

    std::vector<std::string> lines[2];  // synchronous, parallel
    for (bool parallel : {false, true}) {
        ProductionSession production(copy.path.string() + "/");
        production.AllowParallelShaderCompile(parallel);
        RenderQuality quality;
        quality.shadowMapSize = 256;
        production.SetQuality(quality);
        LogCapture capture;
        ASSERT_TRUE(production.Open(Vec2(320.0f, 180.0f), *window));
        EXPECT_EQ(EngineServices::openGL->ParallelShaderCompile(), parallel);
        lines[parallel] = StartUpLines(capture);
    }
    ASSERT_TRUE(std::any_of(lines[0].begin(), lines[0].end(), [](const std::string& line) {
        return line.find("Fragment shader compilation failed.") != std::string::npos;
    }));
    // The first difference, short: the lines hold whole generated programs.
    size_t same = 0;
    while (same < lines[0].size() && same < lines[1].size() && lines[0][same] == lines[1][same])
        ++same;
    auto at = [&](int path) {
        return same < lines[path].size() ? lines[path][same].substr(0, 160) : "(none)";
    };
    EXPECT_TRUE(same == lines[0].size() && same == lines[1].size())
        << "line " << same << ": synchronous " << at(0) << "\nparallel " << at(1);
}
