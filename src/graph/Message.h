#pragma once
// Messages carry news of a change from one node (the sender) to another (the
// target), naming the target's slot it arrived through.
#include <cstdint>

class Node;
class Slot;

enum MessageCode : int32_t {
    SlotAdded = 0,
    ConnectionChanged = 1,
    StructureChanged = 2,
    ValueChanged = 3,
    OutputChanged = 4,
    NameChanged = 5,
    OwnerChanged = 7,
    SceneTimeChanged = 8,
};

struct Message {
    Node* sender;  // where the news comes from, or null
    Node* target;  // who receives it
    Slot* slot;    // the target's slot it concerns, or null
    int32_t code;  // a MessageCode
};
