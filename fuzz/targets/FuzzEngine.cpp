/*
 * Makes the engine services once per process and keeps them in the EngineServices pointers, so
 * later inputs reuse them. The OpenGL path calls the stub path, so targets of both kinds share one
 * stub library. DeleteLoadedNodes is the cleanup between inputs and leaves the services alone.
 */
#include "FuzzEngine.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/ShaderFolder.h"
#include "document/JSONDeserializer.h"
#include "document/LoadDocument.h"
#include "platform/SdlWindow.h"
#include "render/EngineServices.h"
#include "render/GpuResourceManager.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTargets.h"
#include "shaders/BuiltinPasses.h"
#include "shaders/StubLibrary.h"
#include "system/System.h"

namespace FuzzEngine {

namespace {

const char ShaderFolder[] = CADENCE_SOURCE_DIR "/production/engine/main/";
const Vec2 RenderSize{96.0f, 54.0f};  // small: every input renders a frame

}  // namespace

void UseStubLibrary() {
    // The global pointer itself is the guard, so a library installed earlier is kept and its
    // folder is not loaded twice.
    if (EngineServices::stubLibrary) return;
    EngineServices::stubLibrary = new StubLibrary();
    LoadShaderFolder(System::ToWide(ShaderFolder));
}

RenderTargets& UseOpenGL() {
    static RenderTargets* targets = nullptr;
    if (targets) return *targets;
    static SdlWindow window;
    if (!window.Open(WindowMode::Hidden)) {
        std::fprintf(stderr, "fuzz: no OpenGL 4.3 context (run under xvfb-run)\n");
        std::abort();
    }
    EngineServices::openGL = new OpenGLAPI();
    EngineServices::gpuResources = new GpuResourceManager(*EngineServices::openGL);
    UseStubLibrary();
    EngineServices::openGL->ResetState();
    EngineServices::builtinPasses = new BuiltinPasses();
    // Set last, after the context and the services it takes by reference exist.
    targets = new RenderTargets(*EngineServices::openGL, *EngineServices::gpuResources, RenderSize);
    return *targets;
}

void DeleteLoadedNodes(JSONDeserializer& loader) {
    std::vector<Node*> nodes(loader.replacedNodes);
    for (const auto& entry : loader.nodesById) nodes.push_back(entry.second);
    // Cleared before the nodes are freed, so the loader keeps no pointer to a deleted document.
    loader.document = nullptr;
    FreeDocumentNodes(nodes);
}

}  // namespace FuzzEngine
