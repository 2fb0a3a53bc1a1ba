#include "support/ImGuiTestFrames.h"

ImGuiTestFrames::ImGuiTestFrames(float displayWidth, float displayHeight)
    : previous(ImGui::GetCurrentContext()), context(ImGui::CreateContext()) {
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(displayWidth, displayHeight);
    io.DeltaTime = 1.0f / 60.0f;
    // A frame needs the font atlas built; nothing uploads it.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.KeyMap[ImGuiKey_Home] = HomeKey;
    io.KeyMap[ImGuiKey_End] = EndKey;
}

ImGuiTestFrames::~ImGuiTestFrames() {
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
}

void ImGuiTestFrames::Frame(const PointerInput& pointer, const std::function<void()>& build) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pointer.position;
    for (bool& held : io.MouseDown) held = false;
    io.MouseDown[pointer.button] = pointer.down;
    io.KeyShift = pointer.shift;
    io.KeyAlt = pointer.alt;
    ImGui::NewFrame();
    build();
    ImGui::Render();
    io.MouseWheel = 0.0f;
    for (bool& key : io.KeysDown) key = false;
}
