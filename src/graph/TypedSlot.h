#pragma once
// A slot whose sources are nodes of code N, read back as Class.
#include "graph/Slot.h"

template <int N, class Class>
class TypedSlot : public Slot {
public:
    TypedSlot(Node* owner, const SlotName& name, bool multi, bool input, bool named)
        : Slot(N, owner, name, multi, input, named, true) {}

    Class* Get() const { return static_cast<Class*>(Source()); }
    Class* GetAt(size_t index) const { return static_cast<Class*>(SourceAt(index)); }
};
