#pragma once
// One node of a document as the writer sees it: the node and the id that the
// document calls it by. A list of them, in document order, is what a loaded
// document hands to SaveDocument; it owns nothing.
#include <cstdint>

class Node;

struct DocumentNode {
    int32_t id;
    Node* node;
};

// Finds the id a document calls a node by: what a writer needs to name the
// source of a connection.
class NodeIds {
public:
    virtual ~NodeIds() = default;
    // The id of node, or null when node is none of the document's.
    virtual const int32_t* IdOf(const Node* node) const = 0;
};

// Finds a node by the id a document calls it: the nodes of an open document,
// for a fragment of another text that connects to them.
class NodesById {
public:
    virtual ~NodesById() = default;
    virtual Node* Find(int32_t id) const = 0;
};
