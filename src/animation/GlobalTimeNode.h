#pragma once
// A float source holding the player's clock in beats. It joins the per-frame
// time listeners while it lives, so the frame loop writes it before rendering;
// dependents hear of it only when the time actually changes.
#include "graph/ValueNode.h"

class GlobalTimeNode : public StaticValueNode<FloatType> {
public:
    GlobalTimeNode();
    ~GlobalTimeNode() override;

    // The listener function: target is the node.
    static void OnTime(void* target, float timeInBeats);
};
