#pragma once
// The open document's nodes with the ids the document calls them by, in
// document order: the one place that knows which node an id names and which
// id a node has, kept current through every load, edit, undo and redo. The
// panels, the control port, the saver and the preview's playback read it; the
// edits that add and remove nodes change it. It hands out new ids (one above
// the largest it has held, so an id removed and restored by undo is never
// given to another node meanwhile).
//
// It owns its nodes: Free deletes them (with the textures the loader made for
// them). Destroying the model does not: a player's documents live until the
// process ends, so only a program that replaces documents frees them.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "document/DocumentNode.h"

class DocumentModel : public NodeIds, public NodesById {
public:
    static constexpr size_t NoPlace = static_cast<size_t>(-1);

    DocumentModel() = default;
    DocumentModel(const DocumentModel&) = delete;
    DocumentModel& operator=(const DocumentModel&) = delete;
    DocumentModel(DocumentModel&&) = default;
    DocumentModel& operator=(DocumentModel&&) = default;

    // Takes the nodes of a load, in document order (the loader's list). Nodes
    // held before are let go without freeing: Free them first if they are to go.
    void Adopt(std::vector<DocumentNode> loaded);
    // Deletes every node it holds and forgets them.
    void Free();
    bool Empty() const { return nodes.empty(); }
    size_t Size() const { return nodes.size(); }

    const std::vector<DocumentNode>& Nodes() const { return nodes; }
    // The node the document calls id (of two elements with one id, the later,
    // as the loader connects them), or null.
    Node* Find(int32_t id) const override;
    const int32_t* IdOf(const Node* node) const override;
    // An id no node has had since the document was adopted.
    int32_t NextId() const;
    // Changes whenever nodes are adopted, added or removed: a reader that
    // keeps what it built from the structure knows when to build again.
    uint64_t StructureRevision() const { return structureRevision; }

    // The place of id's node in document order, or NoPlace.
    size_t PlaceOf(int32_t id) const;
    // Puts entry at place (clamped to the end): its id and node become known.
    void Insert(size_t place, DocumentNode entry);
    // Takes the node at place out of the document without freeing it: the
    // caller (an edit that can put it back) holds it from now on.
    DocumentNode Take(size_t place);

private:
    void Know(const DocumentNode& entry);

    std::vector<DocumentNode> nodes;
    std::unordered_map<int32_t, Node*> byId;
    std::unordered_map<const Node*, int32_t> ids;
    int64_t largestId = -1;    // the largest id ever held
    bool repeatedIds = false;  // two elements have had one id
    uint64_t structureRevision = 0;
};
