#pragma once
// Edits of a node itself rather than its values: its name and its editor
// position. They name the node by id; repeated ones of one node in a gesture
// (a drag) merge into one.
#include <cstdint>
#include <memory>
#include <string>

#include "edit/Edit.h"
#include "math/Vec.h"

class DocumentModel;

namespace NodeEdits {

// Null with a sentence in error when id names no node.
std::unique_ptr<Edit> Rename(DocumentModel& model, int32_t id, const std::string& name,
                             std::string& error);
// The position is floored, as a document's is.
std::unique_ptr<Edit> Move(DocumentModel& model, int32_t id, Vec2 position, std::string& error);

}  // namespace NodeEdits
