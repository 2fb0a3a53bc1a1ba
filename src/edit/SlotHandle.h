#pragma once
// Names one slot of a node as an edit keeps it: its place among the node's
// input slots, with its name for messages and as a check. A handle holds no
// pointer, so an edit that keeps one stays valid while its node is removed
// and put back; it finds the slot again each time it is used.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Node;
class Slot;

struct SlotHandle {
    // A stub's text: no input slot, but the value a document gives the stub.
    static constexpr int32_t StubSource = -2;

    int32_t place = -1;
    std::string name;

    // The slot of node this handle names, or null when node has none there of that name.
    Slot* Resolve(const Node& node) const;

    // The handle of node's input slot (or a stub's text slot), or nothing.
    static std::optional<SlotHandle> Of(const Node& node, const Slot& slot);
    // The handle of node's first input slot called name (or "Source" of a stub), or nothing.
    static std::optional<SlotHandle> Named(const Node& node, std::string_view name);
};
