#pragma once
// The undo history of one document: steps of edits, each step what one
// gesture or one request did, undone and redone as a whole, without limit.
// It also knows whether the document differs from its file, by remembering
// the place in the history where it was last saved or loaded. It applies
// edits it is given; it does not make them, save files or log.
//
// Two kinds of step: a gesture's (a drag in a panel) stays open from its
// first edit until the gesture ends, and only ApplyInGesture adds to it; an
// edit that repeats a target of the gesture is absorbed into the earlier one,
// so the step keeps one edit per target however long the drag. Every other
// Apply is a step of its own, also while a gesture is open: a request that
// arrives in the middle of a drag neither joins the drag nor takes it along
// when it is undone.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "edit/Edit.h"

class EditHistory {
public:
    // Applies edit as a step of its own; an edit that changes nothing is
    // dropped. Steps that could be redone are forgotten.
    void Apply(std::unique_ptr<Edit> edit);
    // Keeps edit, which its maker has already applied, as a step of its own (a
    // structure change is built live); one that changes nothing is dropped.
    void Keep(std::unique_ptr<Edit> edit);
    // Applies edits in order as one step (a request that edits several
    // things); those that change nothing when their turn comes are dropped.
    void ApplyStep(std::vector<std::unique_ptr<Edit>> edits);

    // Opens the gesture's step (it appears with the gesture's first edit).
    void BeginGesture();
    // Applies edit as part of the open gesture (opening one when none is).
    void ApplyInGesture(std::unique_ptr<Edit> edit);
    // As ApplyInGesture for an edit its maker has already applied.
    void KeepInGesture(std::unique_ptr<Edit> edit);
    // Closes the gesture's step: the next gesture makes a step of its own. A
    // step whose edits all came back to where they began is forgotten.
    void EndGesture();
    bool InGesture() const { return gestureOpen; }

    // Reverts the last step (its edits in reverse order); false when there is
    // none. description, when given, says what was undone in one line.
    bool Undo(std::string* description = nullptr);
    bool Redo(std::string* description = nullptr);
    size_t UndoCount() const { return done; }
    size_t RedoCount() const { return steps.size() - done; }
    // Changes with every apply, undo, redo and clear: a caller that kept it
    // knows, by comparing, whether anything happened since.
    size_t Revision() const { return revision; }

    // The document now is what its file holds.
    void MarkSaved();
    // The document differs from the file it was loaded from or saved to.
    bool Unsaved() const { return !savedReachable || savedAt != done; }
    // Forgets every step (the document was loaded anew); nothing is unsaved.
    void Clear();

private:
    struct Step {
        std::vector<std::unique_ptr<Edit>> edits;
        std::string Describe() const;
    };
    static constexpr size_t NoStep = static_cast<size_t>(-1);

    // A new empty step after the applied ones, forgetting what could be redone.
    Step& NewStep();

    std::vector<Step> steps;
    size_t done = 0;             // steps applied; the rest can be redone
    size_t savedAt = 0;          // steps applied when the file last matched
    bool savedReachable = true;  // false once the saved place's steps were forgotten or changed
    bool gestureOpen = false;
    size_t gestureStep = NoStep;  // the open gesture's step, once it has an edit
    size_t revision = 0;
};
