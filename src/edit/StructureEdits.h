#pragma once
// The structure edits of an open document: nodes added (from a class or a
// fragment of document text), removed, connected and disconnected, and
// fragments copied. Each checks everything first and answers null with one
// sentence in error, having changed nothing; otherwise it returns the change
// already applied, for the history to keep as one step. Fragments are read
// by the document loader itself, so a fragment holds what a document holds.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "edit/GraphChange.h"
#include "math/Vec.h"

class DocumentModel;

namespace StructureEdits {

// A fragment's ids as they were and as the document now has them.
using IdMap = std::vector<std::pair<int32_t, int32_t>>;

// Adds the fragment's nodes ({"nodes": [...]}, as copy writes it) with fresh
// ids, laid out as they were with their top left at at (when given), their
// connections among themselves remapped. A connection to a node outside the
// fragment is kept when the document has a node of that id and of the class
// the fragment's "outside" list gives it (any class when it lists none), else
// the slot keeps its default. offset, when given, moves every node by it.
std::unique_ptr<GraphChange> Paste(DocumentModel& model, const std::string& text,
                                   std::optional<Vec2> at, std::optional<Vec2> offset, IdMap& ids,
                                   std::string& error);

// Adds one node of className ("Float", ...; never "Document") with the
// element's members (payload and "slots" as a document element holds them),
// named and placed when given, with id when given (refused when taken).
std::unique_ptr<GraphChange> Add(DocumentModel& model, const std::string& className,
                                 const std::string& elementText, std::optional<int32_t> id,
                                 int32_t& madeId, std::string& error);

// Removes the nodes and every connection to and from them. disconnected gets
// each remaining node's slot that lost a source: {id, slot name}.
std::unique_ptr<GraphChange> Remove(DocumentModel& model, const std::vector<int32_t>& ids,
                                    std::vector<std::pair<int32_t, std::string>>& disconnected,
                                    std::string& error);

// Connects from's output to to's input slot: a multi slot appends, or inserts
// at index; a single slot replaces its source.
std::unique_ptr<GraphChange> Connect(DocumentModel& model, int32_t from, int32_t to,
                                     const std::string& slot, std::optional<size_t> index,
                                     std::string& error);
// Whether Connect would be done, with its sentence when not; nothing changes.
bool CanConnect(const DocumentModel& model, int32_t from, int32_t to, const std::string& slot,
                std::string& error);

// Cuts to's slot from its source (from, required for a multi slot): a value
// slot falls back to its default.
std::unique_ptr<GraphChange> Disconnect(DocumentModel& model, int32_t to, const std::string& slot,
                                        std::optional<int32_t> from, std::string& error);

// Reads a fragment text into new nodes with the document's nodes as the
// outside, as the loader reads a document; false (nothing made) with the
// loader's first complaint in error.
bool ReadFragment(const DocumentModel& model, const std::string& text,
                  std::vector<DocumentNode>& made, std::string& error);

// The fragment of the nodes: {"nodes": [...]} in the document's element form,
// and "outside": the id and class of every node outside them that they connect to.
std::optional<std::string> Copy(const DocumentModel& model, const std::vector<int32_t>& ids,
                                std::string& error);

}  // namespace StructureEdits
