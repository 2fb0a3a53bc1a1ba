#pragma once
// What a test of the overlay's editor panels hands PreviewOverlay::Build: a
// paused 16-beat movie at 120 BPM on silent music, an empty problem log, and
// the edits and selection the panels work on.
#include "preview/PreviewOverlay.h"
#include "preview/ProblemLog.h"
#include "support/SilentMusic.h"

struct EditingOverlayState {
    EditingOverlayState(EditSession& edits, EditorSelection& selection, const MovieNode* movie)
        : control(music, 120.0f, 16.0f, {0.0f}) {
        control.Start(0.0f, 0);
        control.Pause();
        state.control = &control;
        state.movie = movie;
        state.problems = &problems;
        state.edits = &edits;
        state.selection = &selection;
    }
    EditingOverlayState(const EditingOverlayState&) = delete;
    EditingOverlayState& operator=(const EditingOverlayState&) = delete;

    SilentMusic music;
    PlaybackControl control;
    ProblemLog problems;
    OverlayState state;
};
