#pragma once
// Dear ImGui on a context of its own, with no window and no renderer: a test
// writes the pointer, its buttons, the modifiers, the wheel and keys into
// ImGui's input state and runs whole frames around the panel it builds, as the
// preview's loop would. The draw data is made and dropped. The context is
// current from construction to destruction; the one current before comes back.
#include <imgui.h>

#include <functional>

#include "support/HeadlessImGui.h"

struct PointerInput {
    ImVec2 position{-1.0f, -1.0f};  // off the display
    bool down = false;
    int button = ImGuiMouseButton_Left;
    bool shift = false;
    bool alt = false;
};

class ImGuiTestFrames {
public:
    // Keys that Home and End stand for in ImGui's key map here.
    static constexpr int HomeKey = 10;
    static constexpr int EndKey = 11;

    ImGuiTestFrames(float displayWidth, float displayHeight);
    ImGuiTestFrames(const ImGuiTestFrames&) = delete;
    ImGuiTestFrames& operator=(const ImGuiTestFrames&) = delete;

    // One frame with pointer as given, build called between its begin and end.
    // A wheel turn or key press set before it counts for this frame only.
    void Frame(const PointerInput& pointer, const std::function<void()>& build);
    void TurnWheel(float steps) { ImGui::GetIO().MouseWheel = steps; }
    void PressKey(int key) { ImGui::GetIO().KeysDown[key] = true; }

private:
    HeadlessImGui imgui;
};
