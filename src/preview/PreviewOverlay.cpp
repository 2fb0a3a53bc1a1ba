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

}  // namespace

std::optional<float> PreviewOverlay::Build(const OverlayState& state) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    BuildStatus(state);
    if (state.problems) problemsPanel.Build(*state.problems, display.x, display.y);
    if (state.profiler && state.profiler->Timing()) state.profiler->Build();

    TimelineState timelineState;
    timelineState.control = state.control;
    timelineState.movie = state.movie;
    timelineState.edits = state.edits;
    timelineState.selection = state.selection;
    timelineState.music = state.music;
    return timeline.Build(timelineState);
}
