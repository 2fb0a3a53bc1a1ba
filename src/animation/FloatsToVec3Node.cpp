/*
 * Packs three float inputs into one vector on demand: a change message from an input clears the
 * operated flag and is forwarded, and the next GetValue goes through Evaluate before handing out
 * the stored vector.
 */
#include "animation/FloatsToVec3Node.h"

#include "graph/NodeClass.h"

namespace {
const SlotName XName = InternSlotName("X");
const SlotName YName = InternSlotName("Y");
const SlotName ZName = InternSlotName("Z");
}  // namespace

FloatsToVec3Node::FloatsToVec3Node()
    : x(this, XName, false, true, true, 0.0f, 1.0f),
      y(this, YName, false, true, true, 0.0f, 1.0f),
      z(this, ZName, false, true, true, 0.0f, 1.0f) {}

void FloatsToVec3Node::Operate() { value = Vec3(x.Value(), y.Value(), z.Value()); }

void FloatsToVec3Node::HandleMessage(const Message& message) {
    if (message.code != ConnectionChanged && message.code != ValueChanged) return;
    // Invalidate and pass on even when not yet operated: dependents may hold a stale read.
    operated = false;
    NotifyDependents(ValueChanged);
}

const Vec3* FloatsToVec3Node::GetValue() {
    // The pointer returned below is to the node's own member, so a later recomputation changes
    // what an earlier caller's pointer shows.
    Evaluate();
    return &value;
}

REGISTER_NODE_CLASS(FloatsToVec3Node, FloatsToVec3Node, "Floats To Vec3");
