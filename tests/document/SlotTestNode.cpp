/*
 * Builds the test node with its slots and enters it in a static list that its destructor leaves
 * again, so a test can reach nodes it did not construct itself. Messages pile up in received,
 * where CountReceived looks for those that match a code and a slot.
 */
#include "SlotTestNode.h"

#include <algorithm>

#include "graph/NodeClass.h"

SlotTestNode::SlotTestNode()
    : Node(13),  // a code no engine class uses
      number(this, InternSlotName("Number"), false, true, true),
      pair(this, InternSlotName("Pair"), false, true, true),
      triple(this, InternSlotName("Triple"), false, true, true),
      quad(this, InternSlotName("Quad"), false, true, true),
      text(this, InternSlotName("Text"), false, true, true),
      texture(this, InternSlotName("Texture"), false, true, true),
      single(this, InternSlotName("Single"), false, true, true),
      many(AnyType, this, InternSlotName("Many"), true, true, true, true),
      hidden(this, InternSlotName("Hidden"), false, false, true),
      derived(this, InternSlotName("Derived"), false, true, true),
      derivedText(this, InternSlotName("Derived Text"), false, true, true) {
    Created().push_back(this);
}

SlotTestNode::~SlotTestNode() {
    auto& created = Created();
    // Without this the list would keep a dangling pointer; the remaining entries stay in creation
    // order.
    created.erase(std::remove(created.begin(), created.end(), this), created.end());
}

std::vector<SlotTestNode*>& SlotTestNode::Created() {
    static std::vector<SlotTestNode*> created;
    return created;
}

size_t SlotTestNode::CountReceived(int32_t code, const Slot* slot) const {
    size_t count = 0;
    // Slots are compared by address, so a message with the right code about another slot does not
    // count.
    for (const Message& message : received)
        if (message.code == code && message.slot == slot) ++count;
    return count;
}

REGISTER_NODE_CLASS(SlotTestNode, SlotTestNode, "Slot Test");
REGISTER_NODE_CLASS(TextureSubclassNode, TextureSubclassNode, "Texture Subclass");
