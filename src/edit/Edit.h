#pragma once
// One change to a live document that can apply and revert itself: the unit the
// undo history keeps. An edit names its nodes by id and finds them through the
// document model each time it applies or reverts, so no step of the history
// holds a pointer that another step could free. Applying and reverting go
// through the same setters the loader uses, so the graph hears of an edit
// exactly as it hears of a load. An edit knows nothing of files, steps or
// where the request came from.
#include <string>

class Edit {
public:
    virtual ~Edit() = default;
    virtual void Apply() = 0;
    virtual void Revert() = 0;
    // False when applying would leave everything as it is (nothing to keep).
    virtual bool Changes() const = 0;
    // What it does, for the log: "set node 12 to 0.5".
    virtual std::string Describe() const = 0;
    // Takes in later, an edit of the same target that followed this one in
    // one gesture: this keeps its "before" and takes later's "after", so a
    // drag of any length is one edit per target. False (nothing taken) when
    // later is of another target or kind.
    virtual bool Absorb(const Edit& later) {
        (void)later;
        return false;
    }
};
