#include "preview/PreviewOverlay.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "preview/ProfilerPanel.h"

namespace {

constexpr float TimelinePadding = 8.0f;
constexpr int BeatsPerBar = 4;
constexpr ImGuiWindowFlags PanelFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoNav | ImGuiWindowFlags_AlwaysAutoResize;

const ImVec4 WarningColor(1.0f, 0.85f, 0.3f, 1.0f);
const ImVec4 ErrorColor(1.0f, 0.4f, 0.35f, 1.0f);

void BuildStatus(const OverlayState& state) {
    const PlaybackControl& control = *state.control;
    ImGui::SetNextWindowPos(ImVec2(TimelinePadding, TimelinePadding));
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGui::Begin("Status", nullptr, PanelFlags);
    float beat = control.TimeInBeats();
    float seconds =
        control.BeatsPerMinute() > 0.0f ? beat * 60.0f / control.BeatsPerMinute() : 0.0f;
    ImGui::Text("beat %.2f / %.2f", beat, control.LengthInBeats());
    ImGui::Text("bar %d", static_cast<int>(std::floor(beat / BeatsPerBar)) + 1);
    ImGui::Text("%.2f s", seconds);
    // Fixed widths: the panel sizes itself to its text, and numbers that change
    // width would make it settle one frame later.
    ImGui::Text("%6.1f fps, %7.1f ms", state.framesPerSecond, state.frameMs);
    ImGui::Text("%s", control.Paused() ? "paused" : "playing");
    const LoopRegion& loop = control.Loop();
    if (loop.Active()) ImGui::Text("loop %.2f to %.2f", loop.startInBeats, loop.endInBeats);
    if (state.unsaved) ImGui::Text("unsaved edits");
    if (state.notice) ImGui::Text("%s", state.notice);
    ImGui::End();
}

void BuildProblems(const OverlayState& state, const ImVec2& display) {
    if (!state.problems || state.problems->Lines().empty()) return;
    float width = std::min(display.x * 0.45f, 520.0f);
    ImGui::SetNextWindowPos(ImVec2(display.x - TimelinePadding, TimelinePadding), ImGuiCond_Always,
                            ImVec2(1.0f, 0.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, display.y * 0.5f));
    ImGui::SetNextWindowBgAlpha(0.7f);
    ImGui::Begin("Problems", nullptr, PanelFlags);
    ImGui::PushTextWrapPos(0.0f);
    for (const ProblemLine& line : state.problems->Lines())
        ImGui::TextColored(line.level == Error ? ErrorColor : WarningColor, "%s",
                           line.text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::End();
}

}  // namespace

std::optional<float> PreviewOverlay::Build(const OverlayState& state) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    BuildStatus(state);
    BuildProblems(state, display);
    if (state.profiler && state.profiler->Timing()) state.profiler->Build();

    TimelineState timelineState;
    timelineState.control = state.control;
    timelineState.movie = state.movie;
    timelineState.edits = state.edits;
    timelineState.selection = state.selection;
    timelineState.music = state.music;
    return timeline.Build(timelineState);
}
