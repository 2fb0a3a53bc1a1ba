#include "edit/EditHistory.h"

std::string EditHistory::Step::Describe() const {
    if (edits.empty()) return {};
    std::string out = edits.front()->Describe();
    if (edits.size() > 1)
        out += " and " + std::to_string(edits.size() - 1) +
               (edits.size() == 2 ? " more edit" : " more edits");
    return out;
}

EditHistory::Step& EditHistory::NewStep() {
    if (savedAt > done) savedReachable = false;
    steps.resize(done);
    if (gestureStep != NoStep && gestureStep >= done) gestureStep = NoStep;
    steps.emplace_back();
    ++done;
    return steps.back();
}

void EditHistory::Apply(std::unique_ptr<Edit> edit) {
    if (!edit || !edit->Changes()) return;
    edit->Apply();
    ++revision;
    NewStep().edits.push_back(std::move(edit));
}

void EditHistory::Keep(std::unique_ptr<Edit> edit) {
    if (!edit || !edit->Changes()) return;
    ++revision;
    NewStep().edits.push_back(std::move(edit));
}

void EditHistory::ApplyStep(std::vector<std::unique_ptr<Edit>> edits) {
    Step* step = nullptr;
    for (std::unique_ptr<Edit>& edit : edits) {
        if (!edit || !edit->Changes()) continue;
        edit->Apply();
        if (!step) step = &NewStep();
        step->edits.push_back(std::move(edit));
    }
    if (step) ++revision;
}

void EditHistory::BeginGesture() {
    if (gestureOpen) return;
    gestureOpen = true;
    gestureStep = NoStep;
}

void EditHistory::ApplyInGesture(std::unique_ptr<Edit> edit) {
    BeginGesture();
    // An edit back to where the gesture's target already is changes nothing,
    // but one that returns a target to its start still ends in the step.
    if (!edit || !edit->Changes()) return;
    edit->Apply();
    KeepInGesture(std::move(edit));
}

void EditHistory::KeepInGesture(std::unique_ptr<Edit> edit) {
    BeginGesture();
    if (!edit || !edit->Changes()) return;
    ++revision;
    // The gesture's step was undone meanwhile: its next edits begin anew.
    if (gestureStep == NoStep || gestureStep >= done) {
        NewStep();
        gestureStep = done - 1;
        steps[gestureStep].edits.push_back(std::move(edit));
        return;
    }
    // The file matched with the step as it was: it no longer does.
    if (gestureStep < savedAt) savedReachable = false;
    std::vector<std::unique_ptr<Edit>>& edits = steps[gestureStep].edits;
    for (auto earlier = edits.rbegin(); earlier != edits.rend(); ++earlier)
        if ((*earlier)->Absorb(*edit)) return;
    edits.push_back(std::move(edit));
}

void EditHistory::EndGesture() {
    // A drag that ended where it began leaves nothing to undo.
    if (gestureStep != NoStep && gestureStep + 1 == done && done == steps.size()) {
        bool changes = false;
        for (const std::unique_ptr<Edit>& edit : steps[gestureStep].edits)
            changes = changes || edit->Changes();
        if (!changes) {
            steps.pop_back();
            --done;
            ++revision;
        }
    }
    gestureOpen = false;
    gestureStep = NoStep;
}

bool EditHistory::Undo(std::string* description) {
    if (done == 0) return false;
    Step& step = steps[--done];
    for (auto edit = step.edits.rbegin(); edit != step.edits.rend(); ++edit) (*edit)->Revert();
    if (description) *description = step.Describe();
    ++revision;
    return true;
}

bool EditHistory::Redo(std::string* description) {
    if (done == steps.size()) return false;
    Step& step = steps[done++];
    for (const std::unique_ptr<Edit>& edit : step.edits) edit->Apply();
    if (description) *description = step.Describe();
    ++revision;
    return true;
}

void EditHistory::MarkSaved() {
    savedAt = done;
    savedReachable = true;
}

void EditHistory::Clear() {
    steps.clear();
    done = 0;
    // A gesture still open when the document was loaded anew has no step
    // left here: its next edit begins a new one.
    gestureStep = NoStep;
    ++revision;
    MarkSaved();
}
