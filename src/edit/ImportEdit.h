#pragma once
// A file imported into the open document as one structure change: the
// importer's fragment pasted with fresh ids to the right of the document's
// nodes, its graph added to the document's graphs (so the outline lists it)
// and, when a scene is given, its group drawable added to that scene. The
// control port and a file dropped on the preview both come here.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "edit/StructureEdits.h"

class DocumentModel;

namespace ImportEdit {

// file: relative to the working folder (the production's). Null with a
// sentence in error (the importer's refusal: the file and the reason) when
// nothing can be imported; nothing changes then.
std::unique_ptr<GraphChange> Import(DocumentModel& model, const std::string& file,
                                    std::optional<int32_t> sceneId, StructureEdits::IdMap& ids,
                                    std::string& error);

}  // namespace ImportEdit
