#include "commands/OffscreenEngine.h"

#include "app/ShaderFolder.h"
#include "platform/SdlWindow.h"
#include "render/EngineServices.h"
#include "render/GpuResourceManager.h"
#include "render/OpenGLAPI.h"
#include "shaders/BuiltinPasses.h"
#include "shaders/EngineStubs.h"
#include "shaders/StubLibrary.h"
#include "system/System.h"

namespace {

template <typename Service>
void Release(Service*& service) {
    Service* doomed = service;
    service = nullptr;  // nothing that hears of the teardown finds it half destroyed
    delete doomed;
}

bool BuiltinStubsPresent() {
    for (int index = 0; index < EngineStubs::RequiredCount; ++index)
        if (!EngineServices::stubLibrary->Contains(EngineStubs::Required[index])) return false;
    return true;
}

}  // namespace

OffscreenEngine::OffscreenEngine() = default;

OffscreenEngine::~OffscreenEngine() {
    Release(EngineServices::builtinPasses);
    Release(EngineServices::stubLibrary);
    Release(EngineServices::gpuResources);
    Release(EngineServices::openGL);
}

bool OffscreenEngine::Start(const std::string& stubFolder) {
    window = std::make_unique<SdlWindow>();
    if (!window->Open(WindowMode::Headless)) return false;
    EngineServices::openGL = new OpenGLAPI();
    EngineServices::gpuResources = new GpuResourceManager(*EngineServices::openGL);
    EngineServices::stubLibrary = new StubLibrary();
    EngineServices::openGL->ResetState();
    LoadShaderFolder(System::ToWide(stubFolder));
    // Solid materials share the built-in shadow pass; without its stubs the
    // documents still load, and their materials say what is missing.
    if (BuiltinStubsPresent()) EngineServices::builtinPasses = new BuiltinPasses();
    return true;
}
