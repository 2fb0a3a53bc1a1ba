#pragma once
// What the preview's overlay shows, built with Dear ImGui's widget functions
// (the frame is begun and drawn by the platform's ImGuiLayer): the eight tracks
// with their clips, the loop region and the playhead along the bottom, where a
// click or a drag seeks; beat, bar, seconds and frame rate in the top-left
// corner; the problems panel in the top-right one. It keeps to the
// window's edges so the middle of the picture stays visible.
#include <optional>

#include "preview/PlaybackControl.h"
#include "preview/ProblemLog.h"
#include "preview/ProblemsPanel.h"

class MovieNode;

struct OverlayState {
    const PlaybackControl* control = nullptr;
    const MovieNode* movie = nullptr;  // null while the production is not running
    const ProblemLog* problems = nullptr;
    float framesPerSecond = 0.0f;
    float frameMs = 0.0f;
    bool unsaved = false;          // the document differs from its file
    const char* notice = nullptr;  // a line that asks for the user's attention
};

class PreviewOverlay {
public:
    // Builds this frame's overlay; the beat to seek to when the timeline was
    // clicked or dragged to a new place.
    std::optional<float> Build(const OverlayState& state);

private:
    ProblemsPanel problemsPanel;
    float lastDragBeat = -1.0f;  // the beat the current drag last sought to
};
