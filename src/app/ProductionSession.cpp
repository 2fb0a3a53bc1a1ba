#include "app/ProductionSession.h"

#include <memory>

#include "animation/TimeListeners.h"
#include "app/ProductionFiles.h"
#include "app/ShaderFolder.h"
#include "document/LoadDocument.h"
#include "graph/Document.h"
#include "render/EngineServices.h"
#include "render/GpuResourceManager.h"
#include "render/OpenGLAPI.h"
#include "render/ProgramCache.h"
#include "render/RenderTargets.h"
#include "scene/MovieNode.h"
#include "shaders/BuiltinPasses.h"
#include "shaders/EngineStubs.h"
#include "shaders/PassBuildQueue.h"
#include "shaders/ShaderErrorReport.h"
#include "shaders/StubLibrary.h"
#include "system/Logger.h"
#include "system/System.h"

namespace {

const std::string ShaderFolder = ProductionFiles::ShaderFolder;
const std::string ShaderExtension = ".shader";

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// "has no movie" or "has no properties" when the document lacks what playing needs.
const char* MissingPart(Document& document) {
    if (!document.movie.Get()) return "has no movie";
    if (!document.properties.Get()) return "has no properties";
    return nullptr;
}

// Inputs come first in the list, so each node operates after what it reads.
// The passes' programs are built side by side where the driver can, and are
// all there when this returns.
void Evaluate(Document* document, std::vector<Node*>& nodes) {
    CollectNodes(document, CollectMode::Inputs, nodes);
    PassBuildQueue& builds = PassBuildQueue::Instance();
    builds.StartGathering();
    for (Node* node : nodes) node->Evaluate();
    builds.FinishGathered();
}

// Takes a service out of EngineServices before destroying it, so nodes that hear
// of the teardown find the service gone rather than half-destroyed.
template <typename Service>
void Release(Service*& service) {
    Service* doomed = service;
    service = nullptr;
    delete doomed;
}

}  // namespace

ProductionSession::ProductionSession(std::string folder) : folder(std::move(folder)) {}

ProductionSession::~ProductionSession() { Close(); }

void ProductionSession::AllowParallelShaderCompile(bool allowed) {
    parallelShaderCompile = allowed;
    if (servicesUp) EngineServices::openGL->AllowParallelShaderCompile(allowed);
}

void ProductionSession::SetKeepLastProgram(bool keep) {
    keepLastProgram = keep;
    if (servicesUp) EngineServices::openGL->Programs().SetKeepLastProgram(keep);
}

Document* ProductionSession::ReadDocument(const char* name, const char** problem,
                                          std::vector<Node*>* createdNodes,
                                          std::vector<DocumentNode>* elements) const {
    const std::string path = PathOf(name);
    std::unique_ptr<char[]> text = System::ReadFile(System::ToWide(path));
    if (!text) {
        *problem = "is missing or unreadable";
        return nullptr;
    }
    Document* document = nullptr;
    if (elements) {
        document = LoadDocumentNodes(text.get(), *elements, path.c_str());
        if (createdNodes)
            for (const DocumentNode& element : *elements) createdNodes->push_back(element.node);
    } else {
        document = LoadDocument(text.get(), createdNodes, path.c_str());
    }
    if (!document) {
        *problem = "holds no document";
        return nullptr;
    }
    return document;
}

bool ProductionSession::RequiredStubsPresent() const {
    std::string missing;
    int missingCount = 0;
    for (int index = 0; index < EngineStubs::RequiredCount; ++index) {
        if (EngineServices::stubLibrary->Contains(EngineStubs::Required[index])) continue;
        LOG_ERROR("Required shader stub missing: %s", EngineStubs::Required[index]);
        missing += (missingCount++ ? ", " : "") + std::string(EngineStubs::Required[index]);
    }
    if (missingCount == 0) return true;
    LOG_ERROR("Cannot play: %d required shader %s missing in %s: %s", missingCount,
              missingCount == 1 ? "stub is" : "stubs are", PathOf(StubLibrary::Folder).c_str(),
              missing.c_str());
    return false;
}

// Renders the loading document's movie once at time 0; without one, a warning.
void ProductionSession::ShowLoadingScreen(PlatformWindow& window) {
    const char* problem = nullptr;
    const std::string path = PathOf(ProductionFiles::LoadingDocument);
    playback.loadingDocument =
        ReadDocument(ProductionFiles::LoadingDocument, &problem, &playback.loadingNodes);
    if (!playback.loadingDocument) {
        LOG_WARNING("No loading screen: %s %s", path.c_str(), problem);
        return;
    }
    MovieNode* movie = playback.loadingDocument->movie.Get();
    if (!movie) {
        LOG_WARNING("No loading screen: %s has no movie", path.c_str());
        return;
    }
    movie->Render(*playback.renderTargets, 0.0f);
    window.Present();
    LOG_INFO("Loading screen shown");
}

void ProductionSession::Adopt(Document* document, std::vector<Node*>& nodes) {
    playback.production = document;
    playback.nodes = std::move(nodes);
    playback.movie = document->movie.Get();
    playback.lengthInBeats = playback.movie->GetLength();
    playback.beatsPerMinute = document->properties.Get()->bpm.Value();
}

bool ProductionSession::LoadProduction() {
    const char* problem = nullptr;
    const std::string path = PathOf(ProductionFiles::Document);
    std::vector<DocumentNode> elements;
    Document* document = ReadDocument(ProductionFiles::Document, &problem, nullptr, &elements);
    playback.productionModel.Adopt(std::move(elements));
    if (!document) {
        LOG_ERROR("Cannot play: %s %s", path.c_str(), problem);
        return false;
    }
    // At start-up the evaluation pass comes before the checks, as the engine loads.
    std::vector<Node*> nodes;
    Evaluate(document, nodes);
    playback.production = document;
    if ((problem = MissingPart(*document))) {
        LOG_ERROR("Cannot play: %s %s", path.c_str(), problem);
        return false;
    }
    Adopt(document, nodes);
    LOG_INFO("Production loaded: %zu nodes, %g beats at %g BPM", playback.nodes.size(),
             playback.lengthInBeats, playback.beatsPerMinute);
    return true;
}

bool ProductionSession::Open(Vec2 renderSize, PlatformWindow& window) {
    Close();
    servicesUp = true;  // from here on Close has something to take down
    playback.quality = quality;
    playback.renderSize = renderSize;
    ShaderErrorReport::Instance().Clear();  // every shader fault is news to this start-up
    EngineServices::openGL = new OpenGLAPI();
    EngineServices::openGL->SetQuality(playback.quality);
    EngineServices::openGL->Programs().SetKeepLastProgram(keepLastProgram);
    EngineServices::openGL->AllowParallelShaderCompile(parallelShaderCompile);
    EngineServices::gpuResources = new GpuResourceManager(*EngineServices::openGL);
    EngineServices::stubLibrary = new StubLibrary();
    EngineServices::openGL->ResetState();

    LoadShaderFolder(System::ToWide(PathOf(ProductionFiles::ShaderFolder)));
    // The built-in passes and every material look these up with no fallback.
    if (!RequiredStubsPresent()) return false;
    EngineServices::builtinPasses = new BuiltinPasses();

    playback.renderTargets =
        new RenderTargets(*EngineServices::openGL, *EngineServices::gpuResources, renderSize,
                          playback.quality.shadowMapSize);
    ShowLoadingScreen(window);
    if (!LoadProduction()) return false;
    const ProgramCache& programs = EngineServices::openGL->Programs();
    LOG_INFO("Built %zu programs for %d passes in %.0f ms", programs.ProgramCount(),
             programs.UserCount(), programs.BuildMilliseconds());
    open = true;
    return true;
}

void ProductionSession::Close() {
    if (!servicesUp) return;
    // Nodes free their GPU objects through the services, so they go first.
    if (freeDocumentsOnClose) {
        playback.nodes.clear();
        playback.productionModel.Free();
        FreeDocumentNodes(playback.loadingNodes);
    }
    // The targets free their textures through the services, so they go first.
    delete playback.renderTargets;
    playback.renderTargets = nullptr;
    Release(EngineServices::builtinPasses);
    Release(EngineServices::stubLibrary);
    Release(EngineServices::gpuResources);
    Release(EngineServices::openGL);
    // Documents that were not freed live on until the process ends, held by
    // the lists of loaded nodes (empty once freed).
    Playback kept;
    kept.loadingNodes = std::move(playback.loadingNodes);
    kept.productionModel = std::move(playback.productionModel);
    playback = std::move(kept);
    servicesUp = false;
    open = false;
}

void ProductionSession::RenderFrame(float timeInBeats) {
    // Programs rebuilt since the last frame are switched to only here, all at once.
    PassBuildQueue::Instance().Update();
    TimeListeners::CallAll(timeInBeats);
    playback.movie->Render(*playback.renderTargets, timeInBeats);
}

void ProductionSession::Resize(Vec2 renderSize) {
    const Vec2 size = playback.renderTargets->GetSize();
    if (renderSize.x == size.x && renderSize.y == size.y) return;
    playback.renderTargets->SetSize(renderSize);
    playback.renderSize = renderSize;
}

bool ProductionSession::ReloadProduction() {
    const char* problem = nullptr;
    const std::string path = PathOf(ProductionFiles::Document);
    std::vector<DocumentNode> elements;
    Document* document = ReadDocument(ProductionFiles::Document, &problem, nullptr, &elements);
    if (document) problem = MissingPart(*document);
    if (problem) {
        LOG_ERROR("Kept the previous production: %s %s", path.c_str(), problem);
        FreeDocumentNodes(elements);
        return false;
    }
    std::vector<Node*> nodes;
    Evaluate(document, nodes);

    // The old document goes only now that the new one is ready to play. Its
    // memory lies between the new one's: give the freed pages back, or every
    // reload leaves the process a little larger.
    playback.nodes.clear();
    playback.productionModel.Free();
    System::ReturnFreedMemoryNow();
    playback.productionModel.Adopt(std::move(elements));
    Adopt(document, nodes);
    LOG_INFO("Reloaded %s", path.c_str());
    return true;
}

bool ProductionSession::IsStubPath(const std::string& path) {
    return StartsWith(path, ShaderFolder) && EndsWith(path, ShaderExtension);
}

bool ProductionSession::ReloadStub(const std::string& path) {
    size_t length = 0;
    std::unique_ptr<char[]> text = System::ReadFile(System::ToWide(PathOf(path.c_str())), &length);
    if (!text) return false;  // removed, or renamed away: the stub keeps its text
    std::string key = path.substr(ShaderFolder.size(),
                                  path.size() - ShaderFolder.size() - ShaderExtension.size());
    // Only the stub's dependents hear of it: the passes built from it rebuild
    // at their next draw, and nothing else changes.
    EngineServices::stubLibrary->SetSource(key, std::string(text.get(), length));
    LOG_INFO("Reloaded %s", PathOf(path.c_str()).c_str());
    return true;
}

void ProductionSession::ReloadStubFolder() {
    const std::string path = PathOf(ProductionFiles::ShaderFolder);
    LoadShaderFolder(System::ToWide(path));  // unchanged texts change nothing
    LOG_INFO("Reloaded %s", path.c_str());
}

bool ProductionSession::ReportPassesWithoutProgram() {
    std::string summary = ShaderErrorReport::Instance().Summary();
    if (summary.empty()) return false;
    LOG_ERROR("%s", summary.c_str());
    return true;
}

std::string ProductionSession::MusicPath() const { return PathOf(ProductionFiles::Music); }
