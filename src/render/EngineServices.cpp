/*
 * Storage for the shared service pointers, each null until something assigns it.
 */
#include "render/EngineServices.h"

OpenGLAPI* EngineServices::openGL = nullptr;
GpuResourceManager* EngineServices::gpuResources = nullptr;
StubLibrary* EngineServices::stubLibrary = nullptr;
BuiltinPasses* EngineServices::builtinPasses = nullptr;
