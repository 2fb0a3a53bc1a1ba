#include "graph/Slot.h"

#include <algorithm>
#include <iterator>

#include "graph/MessageQueue.h"
#include "graph/Node.h"
#include "system/Logger.h"

Slot::Slot(int32_t type, Node* owner, const SlotName& name, bool multi, bool input, bool named,
           bool listed)
    : owner(owner), name(name), type(type), multi(multi) {
    owner->RegisterSlot(this, input, named, listed);
    if (input) Post(nullptr, owner, SlotAdded, this);
}

Slot::~Slot() {
    // Leave the sources without posting; the owner's lists are the owner's business.
    if (source) RemoveDependent(source, this);
    for (Node* node : sources) RemoveDependent(node, this);
    source = nullptr;
    sources.clear();
}

bool Slot::Connect(Node* node) {
    if (node && type != AnyType && type != node->type) return false;
    if (multi) {
        if (!node) return false;
        if (HoldsSource(node)) return false;
        sources.push_back(node);
        node->dependents.push_back(this);
    } else {
        if (node == source) return true;
        if (source) RemoveDependent(source, this);
        source = node;
        if (node) node->dependents.push_back(this);
    }
    Post(node, owner, ConnectionChanged, this);
    return true;
}

bool Slot::ConnectAt(Node* node, size_t index) {
    if (!multi || index >= sources.size()) return Connect(node);
    if (!node || (type != AnyType && type != node->type) || HoldsSource(node)) return false;
    sources.insert(sources.begin() + static_cast<ptrdiff_t>(index), node);
    node->dependents.push_back(this);
    Post(node, owner, ConnectionChanged, this);
    return true;
}

size_t Slot::IndexOf(const Node* node) const {
    auto found = std::find(sources.begin(), sources.end(), node);
    return static_cast<size_t>(found - sources.begin());
}

bool Slot::HoldsSource(Node* node) const {
    // A multi slot is among a node's dependents exactly while the node is among
    // its sources: the shorter list answers, so that connecting many sources
    // one by one costs no search through all those connected before.
    const SlotList& fed = node->dependents;
    if (fed.size() < sources.size()) return std::find(fed.begin(), fed.end(), this) != fed.end();
    return std::find(sources.begin(), sources.end(), node) != sources.end();
}

void Slot::Disconnect(Node* node) {
    if (!multi) {
        DisconnectAll(true);
        return;
    }
    // From the back: nodes that go in the reverse order of their connection
    // (a document being freed) are found at once and leave nothing to shift.
    auto found = std::find(sources.rbegin(), sources.rend(), node);
    if (found == sources.rend()) {
        LOG_ERROR("Node was not found.");
        return;
    }
    RemoveDependent(node, this);
    sources.erase(std::next(found).base());
    Post(node, owner, ConnectionChanged, this);
}

void Slot::DisconnectAll(bool notify) {
    if (source) RemoveDependent(source, this);
    for (Node* node : sources) RemoveDependent(node, this);
    source = nullptr;
    sources.clear();
    if (notify) Post(nullptr, owner, ConnectionChanged, this);
}

bool Slot::Accepts(int32_t nodeType) const { return type == AnyType || type == nodeType; }

bool Slot::UsesDefault() const { return false; }

Node* Slot::Source() const { return source ? source->Resolve() : nullptr; }

Node* Slot::SourceAt(size_t index) const {
    return index < sources.size() && sources[index] ? sources[index]->Resolve() : nullptr;
}
