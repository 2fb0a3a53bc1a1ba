/*
 * Builds the engine's services and loads what they need to play a production, then takes it all
 * down again. StartUp runs the steps in a fixed order, since each one uses what the earlier ones
 * left in EngineServices or in the Playback it fills. A missing loading screen is only a warning,
 * while a missing required stub or an unusable production ends the start. Such a failure cleans up
 * nothing itself: ShutDown does that, and it copes with whatever part was reached.
 */
#include "app/StartUp.h"

#include <memory>

#include "render/EngineServices.h"
#include "app/ShaderFolder.h"
#include "document/LoadDocument.h"
#include "graph/Document.h"
#include "shaders/BuiltinPasses.h"
#include "shaders/ShaderErrorReport.h"
#include "render/GpuResourceManager.h"
#include "render/OpenGLAPI.h"
#include "render/ProgramCache.h"
#include "render/RenderTargets.h"
#include "app/ProductionFiles.h"
#include "scene/MovieNode.h"
#include "shaders/EngineStubs.h"
#include "shaders/StubLibrary.h"
#include "system/Logger.h"
#include "system/System.h"


// The Document in file, or null with what went wrong in problem.
static Document* LoadDocumentFile(const char* file, const char** problem,
                                  std::vector<Node*>* createdNodes) {
    // The file's text is freed on return, while the document goes to the caller. problem is
    // written on failure only and points to a string literal, so it can be logged after the call.
    std::unique_ptr<char[]> text = System::ReadFile(System::ToWide(file));
    if (!text) {
        *problem = "is missing or unreadable";
        return nullptr;
    }
    Document* document = LoadDocument(text.get(), createdNodes, file);
    if (!document) {
        *problem = "holds no document";
        return nullptr;
    }
    return document;
}

// Checks the whole list instead of stopping at the first gap, so one run names every missing stub.
// Each gets its own log line, and a summary follows with the names joined by commas.
static bool RequiredStubsPresent() {
    std::string missing;
    int missingCount = 0;
    for (int index = 0; index < EngineStubs::RequiredCount; ++index) {
        if (EngineServices::stubLibrary->Contains(EngineStubs::Required[index])) continue;
        LOG_ERROR("Required shader stub missing: %s", EngineStubs::Required[index]);
        // missingCount is still 0 for the first name, which therefore gets no comma; with a and b
        // missing the text becomes "a, b".
        missing += (missingCount++ ? ", " : "") + std::string(EngineStubs::Required[index]);
    }
    if (missingCount == 0) return true;
    LOG_ERROR("Cannot play: %d required shader %s missing in %s: %s", missingCount,
              missingCount == 1 ? "stub is" : "stubs are", StubLibrary::Folder, missing.c_str());
    return false;
}

// Renders the loading document's movie once at time 0; without one, a warning.
static void ShowLoadingScreen(PlatformWindow& window, Playback& playback) {
    const char* problem = nullptr;
    playback.loadingDocument =
        LoadDocumentFile(ProductionFiles::LoadingDocument, &problem, &playback.loadingNodes);
    if (!playback.loadingDocument) {
        LOG_WARNING("No loading screen: %s %s", ProductionFiles::LoadingDocument, problem);
        return;
    }
    MovieNode* movie = playback.loadingDocument->movie.Get();
    if (!movie) {
        LOG_WARNING("No loading screen: %s has no movie", ProductionFiles::LoadingDocument);
        return;
    }
    // Rendering goes to the render targets, so they must exist by now. Presenting before the
    // production is loaded keeps this picture on the window during the long part of the start.
    movie->Render(*playback.renderTargets, 0.0f);
    window.Present();
    LOG_INFO("Loading screen shown");
}

// Fills the playback step by step and returns at the first thing lacking. After a failure the
// document and the nodes read so far stay in playback, so a set production pointer does not mean
// that the load succeeded.
static bool LoadProduction(Playback& playback) {
    const char* problem = nullptr;
    playback.production =
        LoadDocumentFile(ProductionFiles::Document, &problem, &playback.productionNodes);
    if (!playback.production) {
        LOG_ERROR("Cannot play: %s %s", ProductionFiles::Document, problem);
        return false;
    }
    // Inputs come first in the list, so each node operates after what it reads.
    CollectNodes(playback.production, CollectMode::Inputs, playback.nodes);
    for (Node* node : playback.nodes) node->Evaluate();

    playback.movie = playback.production->movie.Get();
    if (!playback.movie) {
        LOG_ERROR("Cannot play: %s has no movie", ProductionFiles::Document);
        return false;
    }
    PropertiesNode* properties = playback.production->properties.Get();
    if (!properties) {
        LOG_ERROR("Cannot play: %s has no properties", ProductionFiles::Document);
        return false;
    }
    // Length and tempo are read after the evaluation pass above, once the nodes have operated.
    playback.lengthInBeats = playback.movie->GetLength();
    playback.beatsPerMinute = properties->bpm.Value();
    LOG_INFO("Production loaded: %zu nodes, %g beats at %g BPM", playback.nodes.size(),
             playback.lengthInBeats, playback.beatsPerMinute);
    return true;
}

// Needs a current OpenGL context. On false, the services created so far are still set and wait for
// ShutDown.
bool StartUp(Vec2 renderSize, PlatformWindow& window, Playback& playback) {
    playback.renderSize = renderSize;
    ShaderErrorReport::Instance().Clear();  // every shader fault is news to this start-up
    EngineServices::openGL = new OpenGLAPI();
    // The settings go in before the resource manager and the render targets are built on this
    // layer.
    EngineServices::openGL->SetQuality(playback.quality);
    EngineServices::gpuResources = new GpuResourceManager(*EngineServices::openGL);
    EngineServices::stubLibrary = new StubLibrary();
    EngineServices::openGL->ResetState();

    // The stub library must exist by now, because the loader writes into it through
    // EngineServices.
    LoadShaderFolder(System::ToWide(ProductionFiles::ShaderFolder));
    // The built-in passes and every material look these up with no fallback.
    if (!RequiredStubsPresent()) return false;
    EngineServices::builtinPasses = new BuiltinPasses();

    // Made after the stub check, so renderTargets is still null when a stub was missing; ShutDown
    // relies on deleting null being harmless.
    playback.renderTargets =
        new RenderTargets(*EngineServices::openGL, *EngineServices::gpuResources, renderSize,
                          playback.quality.shadowMapSize);
    ShowLoadingScreen(window, playback);
    if (!LoadProduction(playback)) return false;
    const ProgramCache& programs = EngineServices::openGL->Programs();
    LOG_INFO("Built %zu programs for %d passes in %.0f ms", programs.ProgramCount(),
             programs.UserCount(), programs.BuildMilliseconds());
    return true;
}

// True means that there is a problem, not that all is well: an empty summary is the good case.
// StartUp clears the report, so the summary covers what has been built since then.
bool ReportPassesWithoutProgram() {
    std::string summary = ShaderErrorReport::Instance().Summary();
    if (summary.empty()) return false;
    LOG_ERROR("%s", summary.c_str());
    return true;
}

namespace {

// Takes a service out of EngineServices before destroying it, so nodes that hear
// of the teardown find the service gone rather than half-destroyed.
template <typename Service>
void Release(Service*& service) {
    Service* doomed = service;
    service = nullptr;
    delete doomed;
}

}  // namespace

void ShutDown(Playback& playback) {
    // The targets free their textures through the services, so they go first.
    delete playback.renderTargets;
    // Cleared so that a second ShutDown does not delete the targets again.
    playback.renderTargets = nullptr;
    Release(EngineServices::builtinPasses);
    Release(EngineServices::stubLibrary);
    // The resource manager was constructed with a reference to the OpenGL layer, so it has to go
    // before that layer does.
    Release(EngineServices::gpuResources);
    Release(EngineServices::openGL);
}
