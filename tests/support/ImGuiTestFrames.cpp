/*
 * Copies a described pointer state into ImGui's input before each frame, then clears the wheel and
 * keys, which callers set beforehand.
 */
#include "support/ImGuiTestFrames.h"

ImGuiTestFrames::ImGuiTestFrames(float displayWidth, float displayHeight)
    : imgui(displayWidth, displayHeight) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Home] = HomeKey;
    io.KeyMap[ImGuiKey_End] = EndKey;
}

void ImGuiTestFrames::Frame(const PointerInput& pointer, const std::function<void()>& build) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pointer.position;
    // Releases the buttons of the previous frame, so only pointer.button can be held.
    for (bool& held : io.MouseDown) held = false;
    io.MouseDown[pointer.button] = pointer.down;
    io.KeyShift = pointer.shift;
    io.KeyAlt = pointer.alt;
    imgui.Frame(build);
    io.MouseWheel = 0.0f;
    for (bool& key : io.KeysDown) key = false;
}
