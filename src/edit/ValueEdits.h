#pragma once
// Edits that write one value: a value node's value ("Float", "Vec3", "Vec4")
// or the default of one of a node's input value slots (float, vec2, vec3, vec4,
// string). They write through StaticValueNode::SetValue and ValueSlot::SetDefault,
// as the loader does, so ValueChanged goes out only when the value differs.
// They name their node by id and their slot by handle. They check the target
// and the value's type; they do not read requests.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "edit/Edit.h"
#include "edit/EditValue.h"
#include "edit/SlotHandle.h"

class DocumentModel;

namespace ValueEdits {

// Null with a sentence in error when id names no node, or its node is not a
// value node of value's type.
std::unique_ptr<Edit> SetNodeValue(DocumentModel& model, int32_t id, const EditValue& value,
                                   std::string& error);

// Null with a sentence in error when id names no node, the node has no such
// slot, the slot is not a value slot, or its type is not value's.
std::unique_ptr<Edit> SetSlotDefault(DocumentModel& model, int32_t id, const SlotHandle& slot,
                                     const EditValue& value, std::string& error);
// The same with the slot found by its name, as documents and requests name it.
std::unique_ptr<Edit> SetSlotDefault(DocumentModel& model, int32_t id, std::string_view slotName,
                                     const EditValue& value, std::string& error);

// "node 12": how edits name a node in descriptions and errors.
std::string Label(int32_t id);

}  // namespace ValueEdits
