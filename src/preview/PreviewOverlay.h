#pragma once
// What the preview's overlay shows, built with Dear ImGui's widget functions
// (the frame is begun and drawn by the platform's ImGuiLayer): the timeline
// along the bottom; beat, bar, seconds and frame rate in the top-left corner;
// the problems panel in the top-right one; the profiler when shown. Each panel
// is its own class. It keeps to the window's edges so the middle of the
// picture stays visible.
#include <memory>
#include <optional>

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
    ProfilerPanel* profiler = nullptr;  // built when it is timing
};

class PreviewOverlay {
public:
    // Builds this frame's overlay; the beat to seek to when the timeline was
    // clicked or dragged to a new place.
    std::optional<float> Build(const OverlayState& state);

private:
    TimelinePanel timeline;
    ProblemsPanel problemsPanel;
};
