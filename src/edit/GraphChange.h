#pragma once
// One change of the document's structure: nodes put in or taken out of the
// document, connections made or cut, recorded as the operations that did it,
// in order. Applying performs them in order, reverting performs their
// inverses in reverse, so undo puts back the same nodes, every connection,
// and each one's place in every multi-slot list. Every add, remove, connect,
// paste and import is one.
//
// It is built live: each operation is done as it is recorded, and the
// finished change goes to the history as already applied. The nodes it has
// taken out of the document are its own while they are out: it frees them
// when it is destroyed with them out (a step forgotten, a history cleared).
// Nodes and slots are kept by pointer: a step can only reach nodes that the
// steps before it left alive, and those outlive it in a linear history.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/DocumentNode.h"
#include "edit/Edit.h"

class DocumentModel;
class Slot;

class GraphChange : public Edit {
public:
    GraphChange(DocumentModel& model, std::string description);
    ~GraphChange() override;
    GraphChange(const GraphChange&) = delete;
    GraphChange& operator=(const GraphChange&) = delete;

    // Puts a node that belongs to nobody into the document at place (clamped).
    void Insert(DocumentNode entry, size_t place);
    // Takes the node at place out of the document (its connections must be cut first).
    void Take(size_t place);
    // Connects source to slot: a multi slot at index (at the end past it); a
    // single slot, which must be free, to source. False (nothing recorded)
    // when the slot refuses it.
    bool Link(Slot& slot, Node& source, size_t index);
    // Cuts source from slot (a multi slot at its place; a single slot back to
    // its default). False when source is not a source of slot.
    bool Unlink(Slot& slot, Node& source);
    // Cuts every connection to and from node: the slots that draw from it
    // and its own inputs' sources. cut, when given, gets each slot of another
    // node that lost node as a source.
    void Isolate(Node& node, std::vector<Slot*>* cut = nullptr);

    void Apply() override;
    void Revert() override;
    bool Changes() const override { return !operations.empty(); }
    std::string Describe() const override { return description; }
    void SetDescription(std::string text) { description = std::move(text); }

private:
    enum class Kind { Insert, Take, Link, Unlink };
    struct Operation {
        Kind kind;
        DocumentNode entry;  // Insert, Take
        size_t place;        // Insert, Take: in document order; Link, Unlink: in a multi slot
        Slot* slot;          // Link, Unlink
    };

    void Perform(const Operation& operation, bool forward);
    void PutIn(const DocumentNode& entry, size_t place);
    void TakeOut(size_t place, const DocumentNode& expected);
    static void Connect(Slot& slot, Node& source, size_t place);
    static void Cut(Slot& slot, Node& source);

    DocumentModel& model;
    std::string description;
    std::vector<Operation> operations;
    std::unordered_set<Node*> out;  // nodes this change holds out of the document
};
