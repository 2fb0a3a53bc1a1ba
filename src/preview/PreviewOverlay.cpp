/*
 * Builds one frame of the overlay in a fixed order: status, problems, profiler and timeline, then
 * the graph and the editor's panels when a document can be edited. The timeline's top edge bounds
 * the panels built after it, and its seek is returned whether or not they follow. Those panels
 * share one context, made anew each frame from a freshly refreshed directory. F2 and F4 are read
 * from ImGui during the build, while TakeGraphKeys filters the preview's own key list by the
 * graph's state.
 */
#include "preview/PreviewOverlay.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "preview/KeyFocus.h"
#include "preview/ProfilerPanel.h"
#include "edit/EditSession.h"
#include "platform/ImGuiLayer.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"

namespace {

constexpr float TimelinePadding = 8.0f;
constexpr int BeatsPerBar = 4;
// Where the editor's panels first appear: a column on the left under the status
// panel, and the curve editor along the bottom beside it, above the timeline.
constexpr float EditorPanelsTop = 150.0f;
// At most these sizes, and a share of a smaller window, so that the picture
// stays visible (and the software renderer blends fewer panel pixels).
constexpr float EditorColumnWidth = 320.0f;
constexpr float EditorColumnShare = 0.3f;
constexpr float CurveEditorHeight = 240.0f;
constexpr float CurveEditorShare = 0.3f;
// For a panel that only shows text: the code places it each frame, ImGui stores no settings for
// it, and it takes no focus when it appears.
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
    // The tempo can be 0, as it is before a production has started, and must not divide. At 120
    // beats per minute, beat 32 gives 16 seconds.
    float seconds =
        control.BeatsPerMinute() > 0.0f ? beat * 60.0f / control.BeatsPerMinute() : 0.0f;
    ImGui::Text("beat %.2f / %.2f", beat, control.LengthInBeats());
    // Bars count from 1: beats 0 to 3.99 are bar 1, and beat 4 opens bar 2.
    ImGui::Text("bar %d", static_cast<int>(std::floor(beat / BeatsPerBar)) + 1);
    ImGui::Text("%.2f s", seconds);
    // Fixed widths: the panel sizes itself to its text, and numbers that change
    // width would make it settle one frame later.
    ImGui::Text("%6.1f fps, %7.1f ms", state.framesPerSecond, state.frameMs);
    ImGui::Text("%s", control.Paused() ? "paused" : "playing");
    const LoopRegion& loop = control.Loop();
    if (loop.Active()) ImGui::Text("loop %.2f to %.2f", loop.startInBeats, loop.endInBeats);
    if (state.unsaved) ImGui::Text("unsaved edits");
    // Passed as an argument and not as the format, so a percent sign in the notice is printed as
    // it is.
    if (state.notice) ImGui::Text("%s", state.notice);
    ImGui::End();
}

}  // namespace

// Needs the timeline built earlier in the same frame, because its TopY() decides how far down
// these panels reach.
void PreviewOverlay::BuildEditorPanels(const PanelContext& context, const ImVec2& display) {
    const float timelineHeight = display.y - timeline.TopY();
    // A window 800 wide gets a column of 240; from about 1067 on it stays at 320.
    const float columnWidth = std::min(EditorColumnWidth, display.x * EditorColumnShare);
    const float curveHeight = std::min(CurveEditorHeight, display.y * CurveEditorShare);
    // With a window 720 high and a timeline of 162, this is 400: the outline takes 180, the gap 8
    // and the inspector 212. The inspector's share gives up the gap, so the three add up exactly.
    // In a low window the floor of 200 wins over the space left.
    const float columnHeight =
        std::max(display.y - EditorPanelsTop - timelineHeight - TimelinePadding, 200.0f);
    outline.Build(context, ImVec2(TimelinePadding, EditorPanelsTop),
                  ImVec2(columnWidth, columnHeight * 0.45f));
    inspector.Build(
        context, ImVec2(TimelinePadding, EditorPanelsTop + columnHeight * 0.45f + TimelinePadding),
        ImVec2(columnWidth, columnHeight * 0.55f - TimelinePadding));
    // One padding lies left of the column and one between it and the curve editor: a column of 320
    // puts the editor at 336, and a window 1280 wide leaves it 936.
    const float curveLeft = columnWidth + 2.0f * TimelinePadding;
    // Built after the inspector, which is asked here for the spline to show.
    curveEditor.Build(
        context, inspector.CurveSplineId(),
        ImVec2(curveLeft, display.y - timelineHeight - curveHeight - TimelinePadding),
        ImVec2(std::max(display.x - curveLeft - TimelinePadding, 200.0f), curveHeight));
}

std::optional<float> PreviewOverlay::Build(const OverlayState& state) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    BuildStatus(state);
    if (state.problems) problemsPanel.Build(*state.problems, display.x, display.y);
    if (state.profiler && state.profiler->Timing()) state.profiler->Build();
    const ImGuiIO& io = ImGui::GetIO();
    // The last argument turns key repeat off, so holding the key toggles once. While a text field
    // has the keyboard, the key is left to it.
    if (!io.WantTextInput && ImGui::IsKeyPressed(ImGuiLayer::KeyIndex(OverlayKey::F2), false))
        editorPanelsShown = !editorPanelsShown;
    // Cleared on each build, so the request for another frame lasts only for the build in which F4
    // opened the graph.
    graphAppeared = false;
    if (!io.WantTextInput && ImGui::IsKeyPressed(ImGuiLayer::KeyIndex(OverlayKey::F4), false)) {
        graphShown = !graphShown;
        graphAppeared = graphShown;
    }

    // The timeline first: the editor's panels keep above where it lies.
    TimelineState timelineState;
    timelineState.control = state.control;
    timelineState.movie = state.movie;
    timelineState.edits = state.edits;
    timelineState.selection = state.selection;
    timelineState.music = state.music;
    timelineState.pictures = state.pictures;
    // Kept until the end, since a click on the timeline must reach the caller on each return path
    // below.
    std::optional<float> seek = timeline.Build(timelineState);
    const bool editable = state.edits && state.selection && state.edits->HasDocument();
    // A drag in a panel that is no longer built cannot end itself, so its undo step is closed
    // here, before the early return. This also holds when the graph alone is shown.
    if (!editable || !editorPanelsShown) panelEdits.EndGesture();
    if (!editable || (!editorPanelsShown && !graphShown)) return seek;
    // Comes after the timeline, which was given the edits and may have changed the model in this
    // same frame.
    directory.Refresh(&state.edits->Model());
    const PanelContext context{*state.edits,
                               *state.selection,
                               directory,
                               panelEdits,
                               state.movie,
                               state.control->Paused(),
                               state.control->TimeInBeats()};
    // The graph first: the other panels stay above it.
    if (graphShown)
        graph.Build(context, state.graphCommands, ImVec2(TimelinePadding, TimelinePadding),
                    ImVec2(std::max(display.x - 2.0f * TimelinePadding, 200.0f),
                           std::max(timeline.TopY() - 2.0f * TimelinePadding, 200.0f)));
    // An edit of the graph may have freed nodes the directory named.
    if (graph.EditedThisFrame()) directory.Refresh(&state.edits->Model());
    if (editorPanelsShown) BuildEditorPanels(context, display);
    return seek;
}

void PreviewOverlay::TakeGraphKeys(std::vector<PreviewKey>& keys,
                                   EditorSelection& selection) const {
    // A hidden graph is not built, so what it says about the menu and the pointer could be left
    // from an earlier frame.
    if (!graphShown) return;
    if (graph.Menu().IsOpen()) {
        // The menu takes what is typed, as a text field would.
        KeyFocus::DropKeysAFieldTakes(keys);
        // Returns before the selection is looked at, so typing in the menu never clears it.
        return;
    }
    const bool overCanvas = graph.PointerOverCanvas();
    const bool overPanel = graph.PointerOverPanel();
    bool escapeTaken = false;
    keys.erase(
        std::remove_if(keys.begin(), keys.end(),
                       [&](PreviewKey key) {
                           // The predicate runs once for each key, and escapeTaken is captured by
                           // reference to carry over between them. With nodes selected, two
                           // Escapes in one batch lose only the first; the second stays in keys
                           // and acts as a quit.
                           if (key == PreviewKey::ToggleOverlay) return overCanvas;
                           if (key == PreviewKey::Home) return overPanel;
                           if (key != PreviewKey::Quit || escapeTaken || selection.nodeIds.empty())
                               return false;
                           escapeTaken = true;
                           return true;
                       }),
        keys.end());
    // Cleared after the filtering, which only reads the selection to decide whether an Escape
    // belongs to the graph.
    if (escapeTaken) selection.Clear();
}
