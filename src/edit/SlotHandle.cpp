/*
 * Turns a slot into a place and a name and back again. Of and Named make handles from a node as it
 * is now, and Resolve looks the place up later.
 */
#include "edit/SlotHandle.h"

#include "graph/Node.h"
#include "graph/Slot.h"
#include "shaders/StubNode.h"

namespace {

// Null for a node that is no stub, which then matches no slot address in Of.
const Slot* StubSourceOf(const Node& node) {
    auto* stub = dynamic_cast<const StubNode*>(&node);
    return stub ? &stub->source : nullptr;
}

}  // namespace

Slot* SlotHandle::Resolve(const Node& node) const {
    // Tested before the range check, which would refuse the negative StubSource.
    if (place == StubSource) return const_cast<Slot*>(StubSourceOf(node));
    if (place < 0 || static_cast<size_t>(place) >= node.inputs.size()) return nullptr;
    Slot* slot = node.inputs[static_cast<size_t>(place)];
    return slot->Name() == name ? slot : nullptr;
}

std::optional<SlotHandle> SlotHandle::Of(const Node& node, const Slot& slot) {
    if (&slot == StubSourceOf(node)) return SlotHandle{StubSource, slot.Name()};
    for (size_t place = 0; place < node.inputs.size(); ++place)
        if (node.inputs[place] == &slot)
            return SlotHandle{static_cast<int32_t>(place), slot.Name()};
    return std::nullopt;
}

std::optional<SlotHandle> SlotHandle::Named(const Node& node, std::string_view name) {
    if (const Slot* source = StubSourceOf(node); source && name == source->Name())
        return SlotHandle{StubSource, source->Name()};
    if (const Slot* slot = node.FindInput(name)) return Of(node, *slot);
    return std::nullopt;
}
