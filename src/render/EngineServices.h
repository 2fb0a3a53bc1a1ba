#pragma once
// The engine's process-wide services, created by start-up in this order and
// destroyed in the reverse order. Null before start-up and after shut-down.
class OpenGLAPI;
class GpuResourceManager;
class StubLibrary;
class BuiltinPasses;

struct EngineServices {
    static OpenGLAPI* openGL;
    static GpuResourceManager* gpuResources;
    static StubLibrary* stubLibrary;
    static BuiltinPasses* builtinPasses;
};
