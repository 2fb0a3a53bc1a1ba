/*
 * Ties the node's lifetime to the time listeners: the constructor adds the pair of node and
 * OnTime, and the destructor removes that same pair.
 */
#include "animation/GlobalTimeNode.h"

#include "animation/TimeListeners.h"
#include "graph/NodeClass.h"

GlobalTimeNode::GlobalTimeNode() { TimeListeners::Add(this, &GlobalTimeNode::OnTime); }

GlobalTimeNode::~GlobalTimeNode() { TimeListeners::Remove(this, &GlobalTimeNode::OnTime); }

void GlobalTimeNode::OnTime(void* target, float timeInBeats) {
    static_cast<GlobalTimeNode*>(target)->SetValue(timeInBeats);
}

REGISTER_NODE_CLASS(GlobalTimeNode, GlobalTimeNode, "Global Time");
