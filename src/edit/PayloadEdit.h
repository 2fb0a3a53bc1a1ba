#pragma once
// Replaces the payload of a node by one a document element gives: a "Float
// Spline"'s keys, a "Stub"'s text, a "Static Mesh"'s arrays or a "Texture"'s
// pixels. The element is read by the loader into a node of the same class,
// and the edit swaps the two nodes' payloads: applying and reverting are the
// same exchange, and the resource not in use stays with the edit.
#include <cstdint>
#include <memory>
#include <string>

#include "edit/Edit.h"

class DocumentModel;

namespace PayloadEdit {

// Null with a sentence in error when id names no node of those classes, or
// the loader refuses the element (its own message); nothing changes then.
std::unique_ptr<Edit> Replace(DocumentModel& model, int32_t id, const std::string& elementText,
                              std::string& error);

}  // namespace PayloadEdit
