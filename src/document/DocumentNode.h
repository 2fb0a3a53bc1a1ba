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
