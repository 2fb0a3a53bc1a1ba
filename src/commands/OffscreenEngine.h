#pragma once
// The engine services a command needs to load a production's documents as the
// player would, without a window: an off-screen OpenGL context (SDL's offscreen
// EGL driver when there is no display), the OpenGL layer, GPU resources, the
// stub library filled from one production's stub folder and, when the stubs
// they need are there, the built-in passes. It renders nothing itself.
#include <memory>
#include <string>

class SdlWindow;

class OffscreenEngine {
public:
    OffscreenEngine();
    ~OffscreenEngine();  // services go in the reverse order of creation
    OffscreenEngine(const OffscreenEngine&) = delete;
    OffscreenEngine& operator=(const OffscreenEngine&) = delete;

    // Opens the context and makes the services, with the stubs below
    // stubFolder (ending in "/"); false (logged) when there is no context.
    bool Start(const std::string& stubFolder);

private:
    std::unique_ptr<SdlWindow> window;
};
