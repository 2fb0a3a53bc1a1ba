#include "preview/PreviewOverlay.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "edit/EditSession.h"
#include "platform/ImGuiLayer.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"

namespace {

constexpr float TrackHeight = 10.0f;  // pixels per track row
constexpr float TrackGap = 2.0f;
constexpr float TimelinePadding = 8.0f;
constexpr int BeatsPerBar = 4;
// Where the editor's panels first appear: a column on the left under the status
// panel, and the curve editor along the bottom beside it, above the timeline.
constexpr float EditorPanelsTop = 150.0f;
constexpr float EditorColumnWidth = 320.0f;
constexpr float CurveEditorHeight = 240.0f;
constexpr ImGuiWindowFlags PanelFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoNav | ImGuiWindowFlags_AlwaysAutoResize;

const ImU32 ClipColor = IM_COL32(90, 150, 220, 220);
const ImU32 TrackColor = IM_COL32(40, 40, 40, 200);
const ImU32 LoopColor = IM_COL32(230, 200, 60, 70);
const ImU32 PlayheadColor = IM_COL32(255, 80, 60, 255);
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

void PreviewOverlay::BuildEditorPanels(const OverlayState& state, const ImVec2& display) {
    directory.Refresh(state.edits->Nodes());
    const PanelContext context{*state.edits, *state.selection, directory,
                               panelEdits,   state.movie,      state.control->Paused()};
    const float timelineHeight =
        MovieNode::TrackCount * (TrackHeight + TrackGap) + 2.0f * TimelinePadding;
    const float columnHeight =
        std::max(display.y - EditorPanelsTop - timelineHeight - TimelinePadding, 200.0f);
    outline.Build(context, ImVec2(TimelinePadding, EditorPanelsTop),
                  ImVec2(EditorColumnWidth, columnHeight * 0.45f));
    inspector.Build(
        context, ImVec2(TimelinePadding, EditorPanelsTop + columnHeight * 0.45f + TimelinePadding),
        ImVec2(EditorColumnWidth, columnHeight * 0.55f - TimelinePadding));
    const float curveLeft = EditorColumnWidth + 2.0f * TimelinePadding;
    curveEditor.Build(
        context, inspector.CurveSplineId(),
        ImVec2(curveLeft, display.y - timelineHeight - CurveEditorHeight - TimelinePadding),
        ImVec2(std::max(display.x - curveLeft - TimelinePadding, 200.0f), CurveEditorHeight));
}

std::optional<float> PreviewOverlay::Build(const OverlayState& state) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    std::optional<float> seek;
    BuildStatus(state);
    BuildProblems(state, display);
    const ImGuiIO& io = ImGui::GetIO();
    if (!io.WantTextInput && ImGui::IsKeyPressed(ImGuiLayer::KeyIndex(OverlayKey::F2), false))
        editorPanelsShown = !editorPanelsShown;
    if (editorPanelsShown && state.edits && state.selection && state.edits->HasDocument())
        BuildEditorPanels(state, display);
    else panelEdits.EndGesture();

    const PlaybackControl& control = *state.control;
    const float length = control.LengthInBeats();
    const float tracksHeight = MovieNode::TrackCount * (TrackHeight + TrackGap);
    const float height = tracksHeight + 2.0f * TimelinePadding;
    ImGui::SetNextWindowPos(ImVec2(0.0f, display.y - height));
    ImGui::SetNextWindowSize(ImVec2(display.x, height));
    ImGui::SetNextWindowBgAlpha(0.5f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(TimelinePadding, TimelinePadding));
    ImGui::Begin("Timeline", nullptr, PanelFlags & ~ImGuiWindowFlags_AlwaysAutoResize);
    ImVec2 origin = ImGui::GetCursorScreenPos();
    float width = std::max(display.x - 2.0f * TimelinePadding, 1.0f);
    ImGui::InvisibleButton("timeline", ImVec2(width, tracksHeight));
    auto xOf = [&](float beat) {
        return origin.x + (length > 0.0f ? beat / length : 0.0f) * width;
    };

    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (int track = 0; track < MovieNode::TrackCount; ++track) {
        float top = origin.y + track * (TrackHeight + TrackGap);
        draw->AddRectFilled(ImVec2(origin.x, top), ImVec2(origin.x + width, top + TrackHeight),
                            TrackColor);
        if (!state.movie) continue;
        for (const ClipNode* clip : state.movie->tracks[track]) {
            float start = clip->startTime.Value();
            float end = start + clip->clipLength.Value();
            draw->AddRectFilled(ImVec2(xOf(start), top),
                                ImVec2(std::max(xOf(end), xOf(start) + 1.0f), top + TrackHeight),
                                ClipColor, 2.0f);
        }
    }
    const LoopRegion& loop = control.Loop();
    if (loop.Active())
        draw->AddRectFilled(ImVec2(xOf(loop.startInBeats), origin.y),
                            ImVec2(xOf(loop.endInBeats), origin.y + tracksHeight), LoopColor);
    float playhead = xOf(control.TimeInBeats());
    draw->AddLine(ImVec2(playhead, origin.y - 2.0f),
                  ImVec2(playhead, origin.y + tracksHeight + 2.0f), PlayheadColor, 2.0f);

    if (ImGui::IsItemActive() && length > 0.0f) {
        float beat =
            std::clamp((ImGui::GetIO().MousePos.x - origin.x) / width, 0.0f, 1.0f) * length;
        // Holding the button still is not a new seek each frame.
        if (std::fabs(beat - lastDragBeat) > 0.001f) {
            seek = beat;
            lastDragBeat = beat;
        }
    } else {
        lastDragBeat = -1.0f;
    }
    ImGui::End();
    ImGui::PopStyleVar();
    return seek;
}
