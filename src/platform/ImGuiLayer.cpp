#include "platform/ImGuiLayer.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "platform/SdlWindow.h"
#include "system/Logger.h"

static const char GlslVersion[] = "#version 330 core";

ImGuiLayer::~ImGuiLayer() {
    if (!started) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool ImGuiLayer::Start(SdlWindow& window) {
    if (started) return true;
    if (!window.Handle()) return false;
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing written into the production folder
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(window.Handle(), window.Context())) {
        LOG_ERROR("Cannot start the overlay's SDL back-end");
        ImGui::DestroyContext();
        return false;
    }
    if (!ImGui_ImplOpenGL3_Init(GlslVersion)) {
        LOG_ERROR("Cannot start the overlay's OpenGL back-end");
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        return false;
    }
    started = true;
    return true;
}

void ImGuiLayer::ProcessEvent(const SDL_Event* event) {
    if (!started) return;
    ImGui_ImplSDL2_ProcessEvent(event);
    ImGuiIO& io = ImGui::GetIO();
    if (event->type == SDL_MOUSEBUTTONDOWN) mousePressUnseen = true;
    // The back-end shows a press that ended before a frame for one frame; the
    // frame after it must be drawn too, or the click never ends.
    if (event->type == SDL_MOUSEBUTTONUP && mousePressUnseen) releaseOwed = true;
    if (event->type != SDL_KEYDOWN && event->type != SDL_KEYUP) return;
    const int key = event->key.keysym.scancode;
    if (key < 0 || key >= IM_ARRAYSIZE(io.KeysDown)) return;
    if (event->type == SDL_KEYDOWN) {
        if (event->key.repeat) return;
        keysPressedUnseen.push_back(key);
        // Pressed again before a tapped key's release was shown: a new press.
        auto releasing = std::find(keysReleasing.begin(), keysReleasing.end(), key);
        if (releasing != keysReleasing.end()) {
            keysReleasing.erase(releasing);
            io.KeysDownDuration[key] = -1.0f;
        }
        return;
    }
    if (std::find(keysPressedUnseen.begin(), keysPressedUnseen.end(), key) !=
        keysPressedUnseen.end()) {
        // Tapped between two frames: down for the next frame, up for the one after.
        io.KeysDown[key] = true;
        keysToRelease.push_back(key);
        releaseOwed = true;
        return;
    }
    // A paused preview draws no frame for a key's release, so ImGui would take
    // the next press of the key for the same press held on. The release is
    // recorded as seen, and that press counts as a new one.
    io.KeysDownDuration[key] = -1.0f;
}

void ImGuiLayer::NewFrame() {
    if (!started) return;
    ImGuiIO& io = ImGui::GetIO();
    for (int key : keysReleasing) io.KeysDown[key] = false;
    keysReleasing.swap(keysToRelease);
    keysToRelease.clear();
    keysPressedUnseen.clear();
    mousePressUnseen = false;
    frameOwed = releaseOwed;
    releaseOwed = false;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

void ImGuiLayer::Render() {
    if (!started) return;
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

namespace {

// The contents' size ImGui will fit a self-sizing window to on its next frame,
// measured as its Begin does from what this frame laid out.
ImVec2 NextFittedContentSize(const ImGuiWindow& window) {
    auto measure = [](float explicitSize, float cursorMax, float idealMax, float start) {
        if (explicitSize != 0.0f) return explicitSize;
        return static_cast<float>(static_cast<int>(std::max(cursorMax, idealMax) - start));
    };
    return ImVec2(measure(window.ContentSizeExplicit.x, window.DC.CursorMaxPos.x,
                          window.DC.IdealMaxPos.x, window.DC.CursorStartPos.x),
                  measure(window.ContentSizeExplicit.y, window.DC.CursorMaxPos.y,
                          window.DC.IdealMaxPos.y, window.DC.CursorStartPos.y));
}

}  // namespace

bool ImGuiLayer::NeedsAnotherFrame() const {
    if (!started) return false;
    if (frameOwed) return true;
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (!window->Active) continue;
        // Hidden while ImGui measured it: it shows on the next frame.
        if (window->Hidden || window->AutoFitFramesX > 0 || window->AutoFitFramesY > 0) return true;
        if ((window->Flags & ImGuiWindowFlags_AlwaysAutoResize) == 0) continue;
        ImVec2 next = NextFittedContentSize(*window);
        if (next.x != window->ContentSizeIdeal.x || next.y != window->ContentSizeIdeal.y)
            return true;
    }
    return false;
}

int ImGuiLayer::KeyIndex(OverlayKey key) {
    // The SDL back-end keeps io.KeysDown by scancode.
    switch (key) {
        case OverlayKey::F2: return SDL_SCANCODE_F2;
        case OverlayKey::K: return SDL_SCANCODE_K;
        case OverlayKey::Delete: return SDL_SCANCODE_DELETE;
        case OverlayKey::F4: return SDL_SCANCODE_F4;
        case OverlayKey::F: return SDL_SCANCODE_F;
        case OverlayKey::L: return SDL_SCANCODE_L;
        case OverlayKey::D: return SDL_SCANCODE_D;
        case OverlayKey::C: return SDL_SCANCODE_C;
        case OverlayKey::V: return SDL_SCANCODE_V;
        case OverlayKey::Tab: return SDL_SCANCODE_TAB;
        case OverlayKey::Home: return SDL_SCANCODE_HOME;
        case OverlayKey::Escape: return SDL_SCANCODE_ESCAPE;
        case OverlayKey::Enter: return SDL_SCANCODE_RETURN;
        case OverlayKey::Up: return SDL_SCANCODE_UP;
        case OverlayKey::Down: return SDL_SCANCODE_DOWN;
        case OverlayKey::Backspace: return SDL_SCANCODE_BACKSPACE;
    }
    return SDL_SCANCODE_UNKNOWN;
}
