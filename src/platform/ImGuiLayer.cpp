#include "platform/ImGuiLayer.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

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
    if (started) ImGui_ImplSDL2_ProcessEvent(event);
}

void ImGuiLayer::NewFrame() {
    if (!started) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

void ImGuiLayer::Render() {
    if (!started) return;
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}
