#pragma once
// Edits that write one value: a value node's value ("Float", "Vec3", "Vec4")
// or the default of one of a node's input value slots (float, vec2, vec3, vec4,
// string). They write through StaticValueNode::SetValue and ValueSlot::SetDefault,
// as the loader does, so ValueChanged goes out only when the value differs.
// They check the target and the value's type; they do not read requests.
#include <memory>
#include <string>

#include "edit/Edit.h"
#include "edit/EditValue.h"

class Node;
class Slot;

namespace ValueEdits {

// label names the node in descriptions and errors ("node 12"). Null with a
// sentence in error when node is not a value node of value's type.
std::unique_ptr<Edit> SetNodeValue(Node& node, const EditValue& value, const std::string& label,
                                   std::string& error);

// Null with a sentence in error when node has no input slot of that name, the
// slot is not a value slot, or its type is not value's.
std::unique_ptr<Edit> SetSlotDefault(Node& node, const std::string& slotName,
                                     const EditValue& value, const std::string& label,
                                     std::string& error);

// The value type code of node when it is a value node an edit may write, else
// -1. A "String" node's value is no part of a document, so it is not offered.
int NodeValueType(const Node& node);

// The value type code of slot when it is a value slot, else -1. As the loader
// reads them: only the exact string slot takes a string; the others accept
// derived classes.
int SlotValueType(Slot& slot);

// What a value of the value type code needs to be, for errors: "a number",
// "an array of 3 numbers", "a string"; empty for a code that is no value type.
const char* ExpectedValue(int typeCode);

}  // namespace ValueEdits
