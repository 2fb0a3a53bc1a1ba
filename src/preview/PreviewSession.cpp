#include "preview/PreviewSession.h"

#include <algorithm>
#include <memory>

#include "animation/TimeListeners.h"
#include "app/ProductionFiles.h"
#include "app/ShaderFolder.h"
#include "app/StartUp.h"
#include "document/LoadDocument.h"
#include "graph/Document.h"
#include "render/EngineServices.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTargets.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"
#include "shaders/StubLibrary.h"
#include "system/Logger.h"
#include "system/System.h"

namespace {

const std::string ShaderFolder = ProductionFiles::ShaderFolder;
const std::string ShaderExtension = ".shader";
const char* const ProductionFile = ProductionFiles::Document;
const char* const MusicFile = ProductionFiles::Music;
constexpr uint32_t IdleColor = 0x202020;  // the frame while nothing plays

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The GL layer used to clear the window while the engine is down; its
// services are gone then, so it has one of its own.
OpenGLAPI& IdleOpenGL() {
    static OpenGLAPI* idle = new OpenGLAPI();  // lives as long as the process: holds no objects
    return *idle;
}

}  // namespace

bool PreviewSession::Start(Vec2 sizePx) {
    Stop();
    startSize = sizePx;
    playback.quality = quality;
    started = StartUp(sizePx, window, playback);
    if (!started) {
        Stop();
        LOG_WARNING("The production did not start: the preview starts it when a file is saved");
    }
    return started;
}

void PreviewSession::Stop() {
    // Nodes free their GPU objects through the services, so they go first.
    if (EngineServices::openGL) {
        playback.nodes.clear();
        FreeDocumentNodes(playback.productionNodes);
        FreeDocumentNodes(playback.loadingNodes);
    }
    ShutDown(playback);
    playback = Playback();
    started = false;
}

bool PreviewSession::ReloadShader(const std::string& path) {
    size_t length = 0;
    std::unique_ptr<char[]> text = System::ReadFile(System::ToWide(path), &length);
    if (!text) return false;  // removed, or renamed away: the stub keeps its text
    std::string key = path.substr(ShaderFolder.size(),
                                  path.size() - ShaderFolder.size() - ShaderExtension.size());
    // Only the stub's dependents hear of it: the passes built from it rebuild
    // at their next draw, and nothing else changes.
    EngineServices::stubLibrary->SetSource(key, std::string(text.get(), length));
    LOG_INFO("Reloaded %s", path.c_str());
    return true;
}

bool PreviewSession::ReloadProduction() {
    std::unique_ptr<char[]> text = System::ReadFile(System::ToWide(ProductionFile));
    if (!text) {
        LOG_ERROR("Kept the previous production: %s is missing or unreadable", ProductionFile);
        return false;
    }
    std::vector<Node*> created;
    Document* document = LoadDocument(text.get(), &created, ProductionFile);
    const char* problem = nullptr;
    if (!document) problem = "holds no document";
    else if (!document->movie.Get()) problem = "has no movie";
    else if (!document->properties.Get()) problem = "has no properties";
    if (problem) {
        LOG_ERROR("Kept the previous production: %s %s", ProductionFile, problem);
        FreeDocumentNodes(created);
        return false;
    }

    std::vector<Node*> nodes;
    CollectNodes(document, CollectMode::Inputs, nodes);
    for (Node* node : nodes) node->Evaluate();

    // The old document goes only now that the new one is ready to play. Its
    // memory lies between the new one's: give the freed pages back, or every
    // reload leaves the process a little larger.
    playback.nodes.clear();
    FreeDocumentNodes(playback.productionNodes);
    System::ReturnFreedMemoryNow();
    playback.productionNodes = std::move(created);
    playback.production = document;
    playback.nodes = std::move(nodes);
    playback.movie = document->movie.Get();
    playback.lengthInBeats = playback.movie->GetLength();
    playback.beatsPerMinute = document->properties.Get()->bpm.Value();
    LOG_INFO("Reloaded %s", ProductionFile);
    return true;
}

ReloadResult PreviewSession::Apply(const std::vector<std::string>& changedPaths) {
    ReloadResult result;
    for (const std::string& path : changedPaths)
        if (path == MusicFile) result.music = true;
    if (!started) {
        // Any save may be the fix: try the whole start-up again.
        bool relevant = std::any_of(changedPaths.begin(), changedPaths.end(),
                                    [](const std::string& path) { return path != MusicFile; });
        if (relevant) {
            result.production = Start(startSize);
            result.failed = !result.production;
        }
        return result;
    }
    for (const std::string& path : changedPaths) {
        if (StartsWith(path, ShaderFolder) && EndsWith(path, ShaderExtension)) {
            ReloadShader(path);
        } else if (path == ProductionFile) {
            if (ReloadProduction()) result.production = true;
            else result.failed = true;
        }
    }
    return result;
}

ReloadResult PreviewSession::ReloadAll() {
    ReloadResult result;
    result.music = true;
    if (!started) {
        result.production = Start(startSize);
        result.failed = !result.production;
        return result;
    }
    LoadShaderFolder(
        System::ToWide(ProductionFiles::ShaderFolder));  // unchanged texts change nothing
    LOG_INFO("Reloaded %s", ShaderFolder.c_str());
    result.production = ReloadProduction();
    result.failed = !result.production;
    return result;
}

void PreviewSession::Render(float timeInBeats, int widthPx, int heightPx) {
    if (!started) {
        OpenGLAPI& gl = IdleOpenGL();
        gl.ResetState();  // the engine that ran before may have left any state
        gl.BindFrameBuffer(0);
        gl.Clear(true, true, IdleColor);
        return;
    }
    // A minimised window reports no size: keep the targets as they are.
    Vec2 size(static_cast<float>(widthPx), static_cast<float>(heightPx));
    if (widthPx > 0 && heightPx > 0 &&
        (size.x != playback.renderTargets->GetSize().x ||
         size.y != playback.renderTargets->GetSize().y)) {
        playback.renderTargets->SetSize(size);
        playback.renderSize = size;
        startSize = size;
    }
    // Listeners first, so every time-driven node holds this frame's time.
    TimeListeners::CallAll(timeInBeats);
    playback.movie->Render(*playback.renderTargets, timeInBeats);
}

void PreviewSession::ForgetOpenGLState() {
    if (EngineServices::openGL) EngineServices::openGL->ForgetState();
    else IdleOpenGL().ForgetState();
}

std::vector<float> PreviewSession::ClipStarts() const {
    std::vector<float> starts;
    if (!playback.movie) return starts;
    for (const auto& track : playback.movie->tracks)
        for (ClipNode* clip : track) starts.push_back(clip->startTime.Value());
    return starts;
}
