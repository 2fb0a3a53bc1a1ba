/*
 * Does structural changes to a document while recording them, then replays the record in either
 * direction. Insert, Take, Link and Unlink each perform one operation and store it with the place
 * it used, and Isolate is built from Unlink. Apply and Revert pass the stored operations to
 * Perform, which runs each one or its inverse. PutIn and TakeOut keep the set of nodes held
 * outside the document up to date, and the destructor frees what is left in it.
 */
#include "edit/GraphChange.h"

#include <algorithm>

#include "document/LoadDocument.h"
#include "edit/DocumentModel.h"
#include "graph/Node.h"
#include "graph/Slot.h"

GraphChange::GraphChange(DocumentModel& model, std::string description)
    : model(model), description(std::move(description)) {}

GraphChange::~GraphChange() {
    // The order they were taken in: nodes that drew from others go after them.
    std::vector<Node*> held;
    // Taken nodes are out after Apply, inserted ones after Revert, so both kinds are looked at. A
    // node named by several operations is listed once, or it would be freed twice.
    for (const Operation& operation : operations)
        if ((operation.kind == Kind::Take || operation.kind == Kind::Insert) &&
            out.count(operation.entry.node) &&
            std::find(held.begin(), held.end(), operation.entry.node) == held.end())
            held.push_back(operation.entry.node);
    FreeDocumentNodes(held);
}

void GraphChange::PutIn(const DocumentNode& entry, size_t place) {
    model.Insert(place, entry);
    out.erase(entry.node);
}

// The place is tried first and the node's pointer decides: if another node sits there, the whole
// list is searched. When the node is not in the document, nothing is taken and ownership does not
// change.
void GraphChange::TakeOut(size_t place, const DocumentNode& expected) {
    const std::vector<DocumentNode>& nodes = model.Nodes();
    // The same place as when it was recorded, in a history replayed in order.
    if (place >= nodes.size() || nodes[place].node != expected.node)
        for (place = 0; place < nodes.size() && nodes[place].node != expected.node;) ++place;
    if (place >= nodes.size()) return;
    out.insert(model.Take(place).node);
}

void GraphChange::Connect(Slot& slot, Node& source, size_t place) {
    if (slot.IsMulti()) slot.ConnectAt(&source, place);
    else slot.Connect(&source);
}

void GraphChange::Cut(Slot& slot, Node& source) {
    if (slot.IsMulti()) slot.Disconnect(&source);
    else if (slot.RawSource() == &source) slot.Disconnect(&source);
}

void GraphChange::Insert(DocumentNode entry, size_t place) {
    // Clamped before recording, so a replay uses the real place: 9 in a document of 5 nodes is
    // stored as 5.
    place = std::min(place, model.Size());
    operations.push_back({Kind::Insert, entry, place, nullptr});
    PutIn(entry, place);
}

void GraphChange::Take(size_t place) {
    // A copy, because the element it comes from leaves the model's list in TakeOut.
    const DocumentNode entry = model.Nodes()[place];
    operations.push_back({Kind::Take, entry, place, nullptr});
    TakeOut(place, entry);
}

bool GraphChange::Link(Slot& slot, Node& source, size_t index) {
    // The clamped index is what gets recorded, so a caller can pass the largest size_t to append
    // and undo and redo still know the actual position.
    if (slot.IsMulti()) index = std::min(index, slot.Count());
    if (!slot.Accepts(source.type)) return false;
    const bool connected = slot.IsMulti() ? slot.ConnectAt(&source, index) : slot.Connect(&source);
    if (!connected) return false;
    operations.push_back({Kind::Link, DocumentNode{0, &source}, index, &slot});
    return true;
}

bool GraphChange::Unlink(Slot& slot, Node& source) {
    size_t index = 0;
    if (slot.IsMulti()) {
        // Looked up before the cut, since afterwards the list no longer tells where source stood,
        // and Revert needs that to reconnect it in the same place.
        index = slot.IndexOf(&source);
        if (index >= slot.Count()) return false;
    } else if (slot.RawSource() != &source || slot.UsesDefault()) {
        return false;
    }
    operations.push_back({Kind::Unlink, DocumentNode{0, &source}, index, &slot});
    Cut(slot, source);
    return true;
}

void GraphChange::Isolate(Node& node, std::vector<Slot*>* cut) {
    // The slots that draw from it, last connected first.
    std::vector<Slot*> users(node.dependents.begin(), node.dependents.end());
    for (auto user = users.rbegin(); user != users.rend(); ++user)
        if (Unlink(**user, node) && cut) cut->push_back(*user);
    for (Slot* slot : node.inputs) {
        if (slot->IsMulti()) {
            // Copied for the same reason. Sources A, B, C are cut as C at 2, B at 1, A at 0, and
            // Revert reconnects them as A, B, C.
            const std::vector<Node*> sources = slot->RawSources();
            for (auto source = sources.rbegin(); source != sources.rend(); ++source)
                Unlink(*slot, **source);
        } else if (Node* source = slot->RawSource(); source && !slot->UsesDefault()) {
            Unlink(*slot, *source);
        }
    }
}

void GraphChange::Perform(const Operation& operation, bool forward) {
    // True for an Insert going forward and for a Take going backward; the next line pairs Link and
    // Unlink in the same way.
    const bool putIn = (operation.kind == Kind::Insert) == forward;
    const bool connect = (operation.kind == Kind::Link) == forward;
    switch (operation.kind) {
        case Kind::Insert:
        case Kind::Take:
            if (putIn) PutIn(operation.entry, operation.place);
            else TakeOut(operation.place, operation.entry);
            break;
        case Kind::Link:
        case Kind::Unlink:
            if (connect) Connect(*operation.slot, *operation.entry.node, operation.place);
            else Cut(*operation.slot, *operation.entry.node);
            break;
    }
}

void GraphChange::Apply() {
    for (const Operation& operation : operations) Perform(operation, true);
}

void GraphChange::Revert() {
    // Each place holds for the document as it stood at that operation. Taking C at 2 and then A at
    // 0 from A, B, C must put A back first, or place 2 would lie past the end.
    for (auto operation = operations.rbegin(); operation != operations.rend(); ++operation)
        Perform(*operation, false);
}
