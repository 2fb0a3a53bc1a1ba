/*
 * Builds a node whose single slot is created with AnyType, and registers it as "Graph".
 */
#include "graph/Graph.h"

#include "graph/NodeClass.h"

namespace {
const SlotName NodesName = InternSlotName("nodes");
}  // namespace

Graph::Graph() : Node(GraphType), nodes(AnyType, this, NodesName, true, true, true, true) {}

REGISTER_NODE_CLASS(Graph, Graph, "Graph");
