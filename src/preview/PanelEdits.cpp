#include "preview/PanelEdits.h"

#include "edit/EditHistory.h"
#include "system/Logger.h"

void PanelEdits::Apply(EditHistory& history, std::unique_ptr<Edit> edit, const std::string& error,
                       bool gesture) {
    if (!edit) {
        LOG_ERROR("%s", error.c_str());
        return;
    }
    if (gesture && gestureHistory != &history) {
        EndGesture();
        history.BeginStep();
        gestureHistory = &history;
    } else if (!gesture) {
        EndGesture();
    }
    history.Apply(std::move(edit));
    applied = true;
}

void PanelEdits::EndGesture() {
    if (!gestureHistory) return;
    gestureHistory->EndStep();
    gestureHistory = nullptr;
}

bool PanelEdits::TakeApplied() {
    const bool was = applied;
    applied = false;
    return was;
}
