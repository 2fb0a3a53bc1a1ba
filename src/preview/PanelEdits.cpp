/*
 * Routes edits to their history, keeping at most one history's step open for the gesture under
 * way.
 */
#include "preview/PanelEdits.h"

#include "edit/EditHistory.h"
#include "system/Logger.h"

void PanelEdits::Apply(EditHistory& history, std::unique_ptr<Edit> edit, const std::string& error,
                       bool gesture) {
    if (!edit) {
        LOG_ERROR("%s", error.c_str());
        return;
    }
    if (gesture) {
        // Entered by the first edit of a drag, or when the gesture moves to another history; later
        // edits join the open step.
        if (gestureHistory != &history) {
            EndGesture();
            history.EndGesture();  // whatever gesture another panel left open
            gestureHistory = &history;
        }
        history.ApplyInGesture(std::move(edit));
    } else {
        EndGesture();
        history.Apply(std::move(edit));
    }
    applied = true;
}

void PanelEdits::EndGesture() {
    if (!gestureHistory) return;
    gestureHistory->EndGesture();
    gestureHistory = nullptr;
}

bool PanelEdits::TakeApplied() {
    const bool was = applied;
    applied = false;
    return was;
}
