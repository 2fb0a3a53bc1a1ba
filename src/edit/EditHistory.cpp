#include "edit/EditHistory.h"

std::string EditHistory::Step::Describe() const {
    std::string out;
    for (const std::unique_ptr<Edit>& edit : edits)
        out += (out.empty() ? "" : ", ") + edit->Describe();
    return out;
}

void EditHistory::BeginStep() {
    if (openSteps++ == 0) stepStarted = false;
}

void EditHistory::EndStep() {
    if (openSteps > 0) --openSteps;
}

void EditHistory::Apply(std::unique_ptr<Edit> edit) {
    if (!edit || !edit->Changes()) return;
    edit->Apply();
    ++revision;
    if (openSteps == 0 || !stepStarted) {
        // A new step replaces whatever could have been redone.
        if (savedAt > done) savedReachable = false;
        steps.resize(done);
        steps.emplace_back();
        ++done;
        stepStarted = openSteps > 0;
    }
    steps.back().edits.push_back(std::move(edit));
}

bool EditHistory::Undo(std::string* description) {
    if (done == 0) return false;
    Step& step = steps[--done];
    for (auto edit = step.edits.rbegin(); edit != step.edits.rend(); ++edit) (*edit)->Revert();
    if (description) *description = step.Describe();
    stepStarted = false;  // an open step does not reach back past an undo
    ++revision;
    return true;
}

bool EditHistory::DropLastStep() {
    if (!Undo()) return false;
    // The file matched only with the dropped step applied: no place matches it now.
    if (savedAt > done) savedReachable = false;
    steps.resize(done);
    return true;
}

bool EditHistory::Redo(std::string* description) {
    if (done == steps.size()) return false;
    Step& step = steps[done++];
    for (const std::unique_ptr<Edit>& edit : step.edits) edit->Apply();
    if (description) *description = step.Describe();
    stepStarted = false;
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
    // A step still open when the document was loaded anew has no edits left
    // here: its next edit begins a new one.
    stepStarted = false;
    ++revision;
    MarkSaved();
}
