/*
 * Sets up the engine services that the production tests share and hands out loaded documents and
 * rendered frames. SetUp fills the global service pointers only where they are still null, so
 * later tests in the process reuse them. Documents, stub names and render targets are function
 * statics made on first use, which must come after SetUp because they rely on those services or on
 * the loaded stubs.
 */
#include "ProductionTest.h"

#include <map>
#include <memory>

#include "animation/TimeListeners.h"
#include "render/EngineServices.h"
#include "render/RenderTargets.h"
#include "scene/MovieNode.h"
#include "app/ShaderFolder.h"
#include "document/LoadDocument.h"
#include "graph/Document.h"
#include "shaders/BuiltinPasses.h"
#include "shaders/StubLibrary.h"
#include "support/LogCapture.h"
#include "system/System.h"

namespace {

std::string StubFolder() { return std::string(CADENCE_SOURCE_DIR) + "/production/engine/main/"; }

}  // namespace

std::string LoggedProblems(const LogCapture& log) {
    std::string out;
    for (const CapturedLog& message : log.Messages())
        if (message.level >= Warning) out += message.text + "\n";
    return out;
}

void ProductionTest::SetUp() {
    GLServicesTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that call, so the failure has to be
    // checked before more is built on it.
    if (HasFatalFailure()) return;
    if (!EngineServices::stubLibrary) {
        EngineServices::stubLibrary = new StubLibrary();
        LoadShaderFolder(System::ToWide(StubFolder()));
    }
    // Comes after the stub folder is loaded, because the passes are made from its stubs.
    if (!EngineServices::builtinPasses) EngineServices::builtinPasses = new BuiltinPasses();
}

std::string ProductionTest::Folder() { return std::string(CADENCE_SOURCE_DIR) + "/production/"; }

const std::vector<std::string>& ProductionTest::StubNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        WalkShaderFolder(System::ToWide(StubFolder()),
                         [&](const std::string& key, const std::string&) { found.push_back(key); });
        return found;
    }();
    return names;
}

Document* ProductionTest::LoadedDocument(const std::string& fileName) {
    static std::map<std::string, Document*> loaded;
    auto found = loaded.find(fileName);
    if (found != loaded.end()) return found->second;
    std::unique_ptr<char[]> text = System::ReadFile(System::ToWide(Folder() + fileName));
    Document* document = text ? LoadDocument(text.get()) : nullptr;
    // The function returns a value, so a fatal ASSERT cannot be used; callers must test for null
    // themselves.
    EXPECT_NE(document, nullptr) << fileName << " does not load";
    // A null is kept too: a file that fails to load is reported once, and later calls return null
    // without another try.
    loaded[fileName] = document;
    return document;
}

void ProductionTest::RenderDemoFrame(float timeInBeats) {
    static RenderTargets targets(*EngineServices::openGL, *EngineServices::gpuResources,
                                 Vec2(160, 90));
    Document* document = LoadedDocument("demo.vtr");
    // Returns from this function only; the calling test carries on with the failure recorded.
    ASSERT_NE(document, nullptr);
    auto* movie = static_cast<MovieNode*>(document->movie.Source());
    ASSERT_NE(movie, nullptr);
    TimeListeners::CallAll(timeInBeats);
    movie->Render(targets, timeInBeats);
}
