/*
 * Builds the tempo node, whose one slot takes a float source and otherwise reads its default, 135.
 */
#include "graph/PropertiesNode.h"

#include "graph/NodeClass.h"

namespace {
const SlotName BPMName = InternSlotName("BPM");
}  // namespace

PropertiesNode::PropertiesNode()
    : Node(PropertiesType), bpm(this, BPMName, false, true, true, 60.0f, 160.0f) {
    bpm.SetDefault(DefaultBPM);
}

REGISTER_NODE_CLASS(PropertiesNode, PropertiesNode, "Properties");
