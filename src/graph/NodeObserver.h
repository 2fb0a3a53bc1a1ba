#pragma once
// Interface of tool hooks that watch one node. The player itself has none; the
// node calls every observer present at the points named below.
class Node;
class Slot;

class NodeObserver {
public:
    virtual ~NodeObserver() = default;
    virtual void OnDeleted() {}
    virtual void OnOutputChanged() {}
    virtual void OnNameSet() {}
    virtual void OnNameChanged() {}
    virtual void OnConnectionChanged(Slot* slot) {}
    virtual void OnSlotsRebuilt() {}
    virtual void OnPositionChanged() {}
    virtual void OnReserved() {}  // never called
    virtual void OnTimeChanged(float time) {}

    Node* node = nullptr;  // cleared when the node is destroyed
};
