#pragma once
// The undo history of one document: steps of edits, each step what one
// gesture or one request did, undone and redone as a whole, without limit.
// It also knows whether the document differs from its file, by remembering
// the place in the history where it was last saved or loaded. It applies
// edits it is given; it does not make them, save files or log.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "edit/Edit.h"

class EditHistory {
public:
    // Opens a step that the next edits join until EndStep (a drag, a request).
    // Without an open step, every Apply is a step of its own.
    void BeginStep();
    void EndStep();

    // Applies edit and keeps it in the current step; an edit that changes
    // nothing is dropped. Steps that could be redone are forgotten.
    void Apply(std::unique_ptr<Edit> edit);

    // Reverts the last step (its edits in reverse order); false when there is
    // none. description, when given, says what was undone.
    bool Undo(std::string* description = nullptr);
    bool Redo(std::string* description = nullptr);
    // Reverts the last step and forgets it, leaving nothing to redo: a gesture
    // that applies its whole change anew from where it began (a drag) replaces
    // its own step instead of piling one on another. False when there is none.
    bool DropLastStep();
    size_t UndoCount() const { return done; }
    size_t RedoCount() const { return steps.size() - done; }
    // Changes with every apply, undo, redo, drop and clear: a caller that
    // kept it knows, by comparing, whether anything happened since.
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

    std::vector<Step> steps;
    size_t done = 0;             // steps applied; the rest can be redone
    size_t savedAt = 0;          // steps applied when the file last matched
    bool savedReachable = true;  // false once the saved place's steps were forgotten
    int openSteps = 0;           // BeginStep nesting
    bool stepStarted = false;    // the open step already holds an edit
    size_t revision = 0;
};
