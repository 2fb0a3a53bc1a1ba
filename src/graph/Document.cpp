/*
 * Builds the root node's three slots, each with this node passed in and a name interned during
 * static initialisation, and registers the class as "Document".
 */
#include "graph/Document.h"

#include "graph/NodeClass.h"

namespace {
const SlotName GraphsName = InternSlotName("graphs");
const SlotName MovieName = InternSlotName("movie");
const SlotName PropertiesName = InternSlotName("properties");
}  // namespace

Document::Document()
    : Node(DocumentType),
      graphs(this, GraphsName, true, true, true),
      movie(this, MovieName, false, true, true),
      properties(this, PropertiesName, false, true, true) {}

REGISTER_NODE_CLASS(Document, Document, "Document");
