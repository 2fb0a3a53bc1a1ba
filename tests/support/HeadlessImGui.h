#pragma once
// A Dear ImGui context without a window or a renderer, for testing panels:
// the display size and the font atlas are set as a back-end would, input is
// fed through ImGui's own input state, and each frame runs the widget code
// between NewFrame and Render (the draw data is made and not drawn). The
// context is current while this lives; the one current before comes back.
#include <functional>

struct ImGuiContext;

class HeadlessImGui {
public:
    explicit HeadlessImGui(float widthPx = 1280.0f, float heightPx = 720.0f);
    ~HeadlessImGui();
    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;

    // One frame: NewFrame, build, Render.
    void Frame(const std::function<void()>& build);
    void MoveMouse(float x, float y);
    void SetLeftButton(bool down);
    // A left click at (x, y) over the frames it takes: the pointer arrives,
    // the button goes down, then up.
    void Click(float x, float y, const std::function<void()>& build);

private:
    ImGuiContext* previous = nullptr;
    ImGuiContext* context = nullptr;
};
