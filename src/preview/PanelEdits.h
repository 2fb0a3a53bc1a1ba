#pragma once
// How the editor's panels apply their edits to the document's history: the
// edits of one mouse gesture (a drag of a field or a key, a colour picked)
// form one undo step, one edit per target however long the drag, and every
// other edit (a key press, a toggle) a step of its own. It also remembers that something was edited, so the preview draws the
// change and lets the transport follow moved clips. It does not make edits.
#include <memory>
#include <string>

#include "edit/Edit.h"

class EditHistory;

class PanelEdits {
public:
    // Applies edit as part of the gesture under way (opening its step), or as
    // a step of its own when gesture is false. A null edit logs error.
    void Apply(EditHistory& history, std::unique_ptr<Edit> edit, const std::string& error,
               bool gesture);
    // Closes the gesture's step: the panels call it once no widget is held.
    void EndGesture();
    bool InGesture() const { return gestureHistory != nullptr; }
    // Whether anything was applied since the last call.
    bool TakeApplied();

private:
    EditHistory* gestureHistory = nullptr;  // the history whose step the gesture holds open
    bool applied = false;
};
