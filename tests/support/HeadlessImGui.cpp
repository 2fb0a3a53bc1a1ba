#include "support/HeadlessImGui.h"

#include <imgui.h>

HeadlessImGui::HeadlessImGui(float widthPx, float heightPx)
    : previous(ImGui::GetCurrentContext()), context(ImGui::CreateContext()) {
    // CreateContext makes the new context current only when none is.
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(widthPx, heightPx);
    io.DeltaTime = 1.0f / 60.0f;
    // As the preview's OpenGL 3 back-end says: a draw list may pass 65,536 vertices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);  // a renderer would upload it
}

HeadlessImGui::~HeadlessImGui() {
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
}

void HeadlessImGui::Frame(const std::function<void()>& build) {
    ImGui::NewFrame();
    if (build) build();
    ImGui::Render();
}

void HeadlessImGui::MoveMouse(float x, float y) { ImGui::GetIO().MousePos = ImVec2(x, y); }

void HeadlessImGui::SetLeftButton(bool down) { ImGui::GetIO().MouseDown[0] = down; }

void HeadlessImGui::Click(float x, float y, const std::function<void()>& build) {
    MoveMouse(x, y);
    Frame(build);
    SetLeftButton(true);
    Frame(build);
    SetLeftButton(false);
    Frame(build);
}
