#pragma once
// What the preview's overlay shows, built with Dear ImGui's widget functions
// (the frame is begun and drawn by the platform's ImGuiLayer): the timeline
// along the bottom; beat, bar, seconds and frame rate in the top-left corner;
// the problems panel in the top-right one; the profiler when shown; F2 shows
// the editor's panels (the outline, the inspector and the curve editor); F4
// the graph, filling the window above the timeline with the picture showing
// through. Each panel is its own class. The other panels keep to the window's
// edges so the middle of the picture stays visible.
#include <memory>
#include <optional>

#include <vector>

#include "platform/PreviewKey.h"
#include "preview/CurveEditor.h"
#include "preview/EditorSelection.h"
#include "preview/GraphPanel.h"
#include "preview/InspectorPanel.h"
#include "preview/NodeDirectory.h"
#include "preview/OutlinePanel.h"
#include "preview/PanelEdits.h"
#include "preview/PlaybackControl.h"
#include "preview/ProblemLog.h"
#include "preview/ProblemsPanel.h"
#include "preview/TimelinePanel.h"

class EditSession;
class MovieNode;
class MusicPeaks;
class ProfilerPanel;
struct EditorSelection;

struct OverlayState {
    const PlaybackControl* control = nullptr;
    const MovieNode* movie = nullptr;  // null while the production is not running
    const ProblemLog* problems = nullptr;
    float framesPerSecond = 0.0f;
    float frameMs = 0.0f;
    bool unsaved = false;                  // the document differs from its file
    const char* notice = nullptr;          // a line that asks for the user's attention
    EditSession* edits = nullptr;          // the panels edit through it; null: nothing is edited
    EditorSelection* selection = nullptr;  // shared by the panels
    std::shared_ptr<const MusicPeaks> music = nullptr;  // the music lane's outline, once decoded
    ProfilerPanel* profiler = nullptr;                  // built when it is timing
    bool pictures = false;  // drawn with OpenGL: a panel may draw a picture it made
    GraphCommands* graphCommands = nullptr;  // the graph's structure edits; null: it only shows
};

class PreviewOverlay {
public:
    // Builds this frame's overlay; the beat to seek to when the timeline was
    // clicked or dragged to a new place.
    std::optional<float> Build(const OverlayState& state);
    // Whether the panels edited the document since the last call.
    bool TakeEdited() { return panelEdits.TakeApplied(); }
    // Ends a drag's undo step that a hidden overlay can no longer end.
    void EndEditGesture() { panelEdits.EndGesture(); }
    bool EditorPanelsShown() const { return editorPanelsShown; }
    void ShowEditorPanels(bool shown) { editorPanelsShown = shown; }
    bool GraphShown() const { return graphShown; }
    // True after the frame in which the graph appeared: what is under the
    // pointer is known only once ImGui has laid the new window out.
    bool NeedsAnotherFrame() const { return graphAppeared; }
    void ShowGraph(bool shown) { graphShown = shown; }
    // Takes from keys those the graph panel acts on instead of the preview:
    // Tab (the add-node menu) and Home (framing) while the pointer was over its
    // canvas, and Escape while nodes are selected (it clears them; the next
    // Escape acts as ever).
    void TakeGraphKeys(std::vector<PreviewKey>& keys, EditorSelection& selection) const;

    const OutlinePanel& Outline() const { return outline; }
    const InspectorPanel& Inspector() const { return inspector; }
    const CurveEditor& Curves() const { return curveEditor; }
    const GraphPanel& Graph() const { return graph; }

private:
    void BuildEditorPanels(const PanelContext& context, const ImVec2& display);

    TimelinePanel timeline;
    ProblemsPanel problemsPanel;
    bool editorPanelsShown = false;
    NodeDirectory directory;
    PanelEdits panelEdits;
    OutlinePanel outline;
    InspectorPanel inspector;
    CurveEditor curveEditor;
    bool graphShown = false;
    bool graphAppeared = false;
    GraphPanel graph;
};
