#pragma once
// Slot-name descriptors: one shared immutable string per slot name, so every
// slot of a name holds the same object and names can be compared by identity.
#include <memory>
#include <string>

using SlotName = std::shared_ptr<const std::string>;

// The descriptor of text, made on first request and shared from then on.
SlotName InternSlotName(const std::string& text);
