// Live reload on the real driver: files saved into a running production's
// folder, seen by the folder watcher, applied by the preview's session, and
// the next frame's pixels read back from the window.
#include "preview/PreviewSession.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "graph/Document.h"
#include "render/EngineServices.h"
#include "render/GLObjectCounts.h"
#include "render/OpenGLAPI.h"
#include "render/ProgramCache.h"
#include "render/RenderTargets.h"
#include "system/FolderWatcher.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/ProductionFolderTest.h"
#include "support/TestProduction.h"

namespace {

namespace fs = std::filesystem;

// Runs a PreviewSession on a temporary production folder and checks how saved files reach the
// picture. A test writes or renames a file, the watcher reports its path, the session applies the
// collected changes, and a drawn frame is read back at its centre. The ReloadResult, the log and
// the counts of OpenGL objects show what was replaced and what was kept. The session is created
// unstarted, so a test can alter the folder before it calls Start.
const char BlendStub[] = "engine/main/postprocess/gaussianblur-blend.shader";
constexpr int WidthPx = 320;
constexpr int HeightPx = 180;

// The blend step, the last of every frame, drawing one flat colour.
std::string FlatBlend(const char* colour) {
    // The colour is pasted in as it stands, so an unfinished expression such as "vec4(1.0, 0.0"
    // yields a stub that can't compile.
    return std::string(
               ":name \"blend\"\n:input vec2 texCoord\n:output vec4 color\n"
               ":global sampler2D gPPGauss\nSHADER {\n  color = ") +
           colour + ";\n}\n";
}

// The test production's document with a texture beside the movie, as the
// bundled production keeps its floor tiles.
std::string DocumentWithTexture() {
    std::string text = TestProduction::MovieDocument(240.0f, 4.0f);
    // The node goes in just before the closing bracket of the list, and its leading comma
    // separates it from the node already there. The document must end in this exact layout: if the
    // search found nothing, insert would throw.
    text.insert(text.rfind("\n]}"), R"(,
  {"node": "Texture", "id": 9, "width": 2, "height": 1, "type": "RGBA8", "base64": "AQIDBAUGBwg="})");
    return text;
}

class PreviewSessionTest : public ProductionFolderTest {
protected:
    void SetUp() override {
        ProductionFolderTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before the window is used.
        if (HasFatalFailure()) return;
        // Watching begins before any test writes, so no save is missed. Paths are reported
        // relative to this folder, which is why tests expect "demo.vtr" without "production/".
        ASSERT_TRUE(watcher.Start("."));
        session = std::make_unique<PreviewSession>(*window);
    }
    void TearDown() override {
        // The session was built on the fixture's window, so it goes before the base class tears
        // down. Left to the member's destructor, it would outlive that step.
        session.reset();
        ProductionFolderTest::TearDown();
    }

    // Saves like an editor that writes a new file and renames it over the old one.
    void SaveByRename(const std::string& relative, const std::string& text) {
        // The text is complete under the temporary name before the rename, so a reader of the real
        // name finds either the old text or the new one, never half of it.
        temp.Write("production/" + relative + ".saving", text);
        fs::rename(temp.path / "production" / (relative + ".saving"),
                   temp.path / "production" / relative);
    }
    // Waits (up to a second) until the watcher reports path, then applies every change.
    ReloadResult ApplyWhenSeen(const std::string& path) {
        std::vector<std::string> changes;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::vector<std::string> more = watcher.TakeChanges();
            // Batches are gathered rather than replaced: changes taken on an earlier turn would
            // otherwise be lost to Apply. The wait is at most 100 turns of 10 ms.
            changes.insert(changes.end(), more.begin(), more.end());
            if (std::find(changes.begin(), changes.end(), path) != changes.end()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // This failure doesn't end the function, so Apply still runs with whatever was seen.
        EXPECT_NE(std::find(changes.begin(), changes.end(), path), changes.end())
            << path << " was not seen";
        return session->Apply(changes);
    }
    Pixel Frame(float beat = 0.5f) {
        session->Render(beat, WidthPx, HeightPx);
        // The centre is pixel (160, 90). One pixel is enough for the tests that save a flat
        // colour, since the blend step then paints the whole frame alike.
        return ReadPixel(WidthPx / 2, HeightPx / 2);
    }

    FolderWatcher watcher;
    std::unique_ptr<PreviewSession> session;
    LogCapture log;
};

const Pixel Red{255, 0, 0, 255};
const Pixel Green{0, 255, 0, 255};

TEST_F(PreviewSessionTest, StubSavedOnDiskChangesTheNextFrame) {
    ASSERT_TRUE(session->Start(Vec2(WidthPx, HeightPx)));
    Pixel before = Frame();
    SaveByRename(BlendStub, FlatBlend("vec4(1.0, 0.0, 0.0, 1.0)"));
    ReloadResult result = ApplyWhenSeen(BlendStub);
    EXPECT_FALSE(result.failed);
    // A stub is swapped inside the running production; the document isn't loaded again.
    EXPECT_FALSE(result.production);
    EXPECT_EQ(Frame(), Red) << "before the save: " << before;
    EXPECT_TRUE(log.Contains("Reloaded engine/main/postprocess/gaussianblur-blend.shader"));
}

TEST_F(PreviewSessionTest, StubSavedBackAndForthDrawsEachTextAndKeepsOneProgramForIt) {
    ASSERT_TRUE(session->Start(Vec2(WidthPx, HeightPx)));
    SaveByRename(BlendStub, FlatBlend("vec4(1.0, 0.0, 0.0, 1.0)"));
    ApplyWhenSeen(BlendStub);
    ASSERT_EQ(Frame(), Red);
    const ProgramCache& programs = EngineServices::openGL->Programs();
    // The baseline is taken after the first red save has been drawn, so it already includes one
    // program for the replaced stub.
    const size_t cached = programs.ProgramCount();
    // The cache's entries and the live OpenGL programs are counted separately: a program dropped
    // from the cache but never deleted would show only here.
    const long live = LiveGLObjects().programs;

    // Each text comes back after the other replaced it: its program is built
    // again, and the one it replaces is let go of through the cache.
    const std::pair<const char*, Pixel> saves[] = {{"vec4(0.0, 1.0, 0.0, 1.0)", Green},
                                                   {"vec4(1.0, 0.0, 0.0, 1.0)", Red},
                                                   {"vec4(0.0, 1.0, 0.0, 1.0)", Green},
                                                   {"vec4(1.0, 0.0, 0.0, 1.0)", Red}};
    int save = 0;
    for (const auto& [colour, pixel] : saves) {
        ++save;
        SaveByRename(BlendStub, FlatBlend(colour));
        ApplyWhenSeen(BlendStub);
        EXPECT_EQ(Frame(), pixel) << "save " << save;
        EXPECT_EQ(programs.ProgramCount(), cached) << "save " << save;
        EXPECT_EQ(LiveGLObjects().programs, live) << "save " << save;
    }
}

TEST_F(PreviewSessionTest, ReplacedDocumentsLeaveNoObjectsBehind) {
    // Taken before Start, this is the level the counts must return to once the session is gone.
    const GLObjectCounts idle = LiveGLObjects();
    temp.Write("production/demo.vtr", DocumentWithTexture());
    ASSERT_TRUE(session->Start(Vec2(WidthPx, HeightPx)));
    Frame();
    // A frame is drawn first, so objects created only when drawing are part of the baseline.
    const GLObjectCounts started = LiveGLObjects();
    for (int save = 1; save <= 3; ++save) {
        // Saves 1 and 3 add a newline and save 2 doesn't, so each text differs from the one it
        // replaces while the production stays the same.
        SaveByRename("demo.vtr",
                     DocumentWithTexture() + std::string(static_cast<size_t>(save % 2), '\n'));
        ASSERT_TRUE(ApplyWhenSeen("demo.vtr").production) << "save " << save;
        Frame();
        const GLObjectCounts now = LiveGLObjects();
        EXPECT_EQ(now.textures, started.textures) << "save " << save;
        EXPECT_EQ(now.Total(), started.Total()) << "save " << save;
    }
    session.reset();  // the engine goes down with both documents
    EXPECT_EQ(LiveGLObjects().textures, idle.textures);
    EXPECT_EQ(LiveGLObjects().Total(), idle.Total());
}

TEST_F(PreviewSessionTest, BrokenStubKeepsTheLastPictureUntilTheNextGoodSave) {
    ASSERT_TRUE(session->Start(Vec2(WidthPx, HeightPx)));
    Document* production = session->CurrentPlayback().production;
    SaveByRename(BlendStub, FlatBlend("vec4(1.0, 0.0, 0.0, 1.0)"));
    ApplyWhenSeen(BlendStub);
    ASSERT_EQ(Frame(), Red);

    // Drops what the good save logged, so the errors counted below come from the broken one.
    log.Clear();
    temp.Write("production/" + std::string(BlendStub),
               FlatBlend("vec4(1.0, 0.0"));  // truncate and write
    ApplyWhenSeen(BlendStub);
    EXPECT_EQ(Frame(), Red);
    EXPECT_GE(log.CountAt(Error), 1u);
    // The same pointer shows that the document was neither reloaded nor replaced by the failed
    // stub.
    EXPECT_EQ(session->CurrentPlayback().production, production);  // the graph stays

    SaveByRename(BlendStub, FlatBlend("vec4(0.0, 1.0, 0.0, 1.0)"));
    ApplyWhenSeen(BlendStub);
    EXPECT_EQ(Frame(), Green);
}

TEST_F(PreviewSessionTest, DocumentWithoutMovieKeepsTheOldOne) {
    ASSERT_TRUE(session->Start(Vec2(WidthPx, HeightPx)));
    Document* old = session->CurrentPlayback().production;
    // This is valid JSON with a document node but no movie, so the refusal comes from the content
    // and not from the parser.
    SaveByRename("demo.vtr", R"({"nodes": [{"node": "Document", "id": 1, "slots": {}}]})");
    ReloadResult result = ApplyWhenSeen("demo.vtr");
    EXPECT_TRUE(result.failed);
    EXPECT_FALSE(result.production);
    EXPECT_EQ(session->CurrentPlayback().production, old);
    EXPECT_TRUE(log.Contains("Kept the previous production: demo.vtr has no movie"));
    Frame();  // the old document still draws

    temp.Write("production/demo.vtr", TestProduction::MovieDocument(120.0f, 8.0f));
    result = ApplyWhenSeen("demo.vtr");
    EXPECT_TRUE(result.production);
    // The length and tempo below identify the new document; the pointer only has to be set.
    EXPECT_NE(session->CurrentPlayback().production, nullptr);
    EXPECT_EQ(session->CurrentPlayback().lengthInBeats, 8.0f);
    EXPECT_EQ(session->CurrentPlayback().beatsPerMinute, 120.0f);
    EXPECT_EQ(session->ClipStarts(), (std::vector<float>{0.0f}));
    EXPECT_TRUE(log.Contains("Reloaded demo.vtr"));
    Frame();
}

TEST_F(PreviewSessionTest, MusicChangeIsReportedForTheCaller) {
    ASSERT_TRUE(session->Start(Vec2(WidthPx, HeightPx)));
    temp.Write("production/demo.mp3", "not really music");
    ReloadResult result = ApplyWhenSeen("demo.mp3");
    // The text can't be played, yet the change is reported: the flag says that the file changed,
    // not that it is usable.
    EXPECT_TRUE(result.music);
    EXPECT_FALSE(result.production);
}

TEST_F(PreviewSessionTest, ProductionThatCannotStartWaitsForAFix) {
    // Removed before Start, so the session has no document to begin with.
    fs::remove(temp.path / "production/demo.vtr");
    EXPECT_FALSE(session->Start(Vec2(WidthPx, HeightPx)));
    EXPECT_FALSE(session->Started());
    EXPECT_EQ(EngineServices::openGL, nullptr);
    EXPECT_TRUE(log.Contains("Cannot play: demo.vtr is missing or unreadable"));
    // Render must also work on a session that never started: it then clears the window to this
    // grey.
    EXPECT_EQ(Frame(), (Pixel{0x20, 0x20, 0x20, 255}));  // a dark frame, nothing more

    temp.Write("production/demo.vtr", TestProduction::MovieDocument(240.0f, 4.0f));
    ReloadResult result = ApplyWhenSeen("demo.vtr");
    // With nothing running, applying the document also starts the session, with no second call of
    // Start.
    EXPECT_TRUE(result.production);
    EXPECT_TRUE(session->Started());
    Frame();
}

TEST_F(PreviewSessionTest, RenderTargetsFollowTheWindowSize) {
    ASSERT_TRUE(session->Start(Vec2(WidthPx, HeightPx)));
    // Start was given 320 by 180, so a size of 160 by 90 can only come from this call.
    session->Render(0.5f, 160, 90);
    EXPECT_EQ(session->CurrentPlayback().renderTargets->GetSize().x, 160.0f);
    EXPECT_EQ(session->CurrentPlayback().renderTargets->GetSize().y, 90.0f);
    session->Render(0.5f, 0, 0);  // minimised: the targets stay
    EXPECT_EQ(session->CurrentPlayback().renderTargets->GetSize().x, 160.0f);
}

TEST_F(PreviewSessionTest, ReloadAllPicksUpEveryFile) {
    ASSERT_TRUE(session->Start(Vec2(WidthPx, HeightPx)));
    temp.Write("production/" + std::string(BlendStub), FlatBlend("vec4(0.0, 1.0, 0.0, 1.0)"));
    // No wait for the watcher is needed, as ReloadAll takes no list of changes. It reports music
    // too, though only a stub was written.
    ReloadResult result = session->ReloadAll();
    EXPECT_TRUE(result.production);
    EXPECT_TRUE(result.music);
    EXPECT_EQ(Frame(), Green);
}

}  // namespace
