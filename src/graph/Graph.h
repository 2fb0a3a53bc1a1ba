#pragma once
// A plain container listing nodes of any class, in the order they were connected.
#include "graph/Node.h"
#include "graph/Slot.h"

class Graph : public Node {
public:
    Graph();

    Slot nodes;
};
