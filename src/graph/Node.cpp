#include "graph/Node.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "graph/MessageQueue.h"
#include "graph/Slot.h"
#include "system/Logger.h"

Node::Node(int32_t type) : type(type) {}

Node::~Node() {
    MessageQueue::Instance().RemoveMessagesFor(this);

    std::vector<std::shared_ptr<NodeObserver>> current(observers.begin(), observers.end());
    for (const auto& observer : current) {
        observer->node = nullptr;
        observer->OnDeleted();
        observers.erase(observer);
    }

    while (!dependents.empty()) {
        Slot* slot = dependents.back();
        slot->Disconnect(this);
        // A slot that failed to let go must not keep the loop running.
        if (!dependents.empty() && dependents.back() == slot) RemoveDependent(this, slot);
    }
}

Node* Node::Resolve() { return this; }

void Node::Operate() {}

void Node::HandleMessage(const Message&) {}

void Node::SetName(const std::string& newName) {
    name = newName;
    ForEachObserver([](NodeObserver& observer) { observer.OnNameSet(); });
    NotifyDependents(NameChanged);
}

const std::string& Node::GetName() const { return name; }

void Node::SetPosition(float x, float y) {
    position = Vec2(std::floor(x), std::floor(y));
    ForEachObserver([](NodeObserver& observer) { observer.OnPositionChanged(); });
}

Vec2 Node::GetPosition() const { return position; }

void Node::SetOwner(void* newOwner) {
    owner = newOwner;
    Post(nullptr, this, OwnerChanged, nullptr);
}

void* Node::GetOwner() const { return owner; }

void Node::NotifyDependents(int32_t code) {
    // Posting may change the list (a handler reconnecting): walk a copy.
    std::vector<Slot*> current = dependents;
    for (Slot* slot : current) Post(this, slot->Owner(), code, slot);
}

void Node::RegisterSlot(Slot* slot, bool input, bool named, bool listedSlot) {
    if (input) inputs.push_back(slot);
    if (listedSlot) listed.push_back(slot);
    if (named) namedSlots[slot->NameDescriptor().get()] = slot;
}

void Node::ClearSlotLists() {
    inputs.clear();
    listed.clear();
    namedSlots.clear();
}

Slot* Node::FindNamedSlot(const SlotName& slotName) const {
    auto found = namedSlots.find(slotName.get());
    return found == namedSlots.end() ? nullptr : found->second;
}

void Node::AddObserver(const std::shared_ptr<NodeObserver>& observer) {
    observer->node = this;
    observers.insert(observer);
}

void Node::RemoveObserver(const std::shared_ptr<NodeObserver>& observer) { observers.erase(observer); }

namespace {

// Where the walk over one node's inputs stands.
struct EvaluationFrame {
    Node* node;
    size_t slotIndex;
    size_t sourceIndex;
};

// The next source of frame's node to evaluate, or null when all were visited.
// Lists are read by index each time: an Operate may change them.
Node* NextSource(EvaluationFrame& frame, bool& exhausted) {
    Node* node = frame.node;
    while (frame.slotIndex < node->inputs.size()) {
        Slot* slot = node->inputs[frame.slotIndex];
        if (slot->IsMulti()) {
            if (frame.sourceIndex < slot->Count()) return slot->SourceAt(frame.sourceIndex++);
        } else if (frame.sourceIndex == 0) {
            frame.sourceIndex = 1;
            return slot->Source();
        }
        ++frame.slotIndex;
        frame.sourceIndex = 0;
    }
    exhausted = true;
    return nullptr;
}

}  // namespace

void Node::Evaluate() {
    if (operated || !ready) return;
    if (evaluating) {
        LOG_ERROR("Node \"%s\" (type %d) draws from itself through its inputs; the cycle is cut here.",
                  name.c_str(), type);
        return;
    }
    // An explicit stack: documents come from outside and may nest deeper than the call stack.
    std::vector<EvaluationFrame> stack;
    evaluating = true;
    stack.push_back({this, 0, 0});
    while (!stack.empty()) {
        bool exhausted = false;
        Node* next = NextSource(stack.back(), exhausted);
        if (exhausted) {
            Node* done = stack.back().node;
            stack.pop_back();
            done->Operate();
            done->operated = true;
            done->evaluating = false;
            continue;
        }
        if (!next || next->operated || !next->ready) continue;
        if (next->evaluating) {
            LOG_ERROR("Node \"%s\" (type %d) draws from itself through its inputs; the cycle is cut here.",
                      next->name.c_str(), next->type);
            continue;
        }
        next->evaluating = true;
        stack.push_back({next, 0, 0});
    }
}

void CollectNodes(Node* root, CollectMode mode, std::vector<Node*>& out) {
    if (!root) return;
    struct Frame {
        Node* node;
        size_t slotIndex;
        size_t sourceIndex;
    };
    std::unordered_set<Node*> visited;
    std::vector<Frame> stack;
    visited.insert(root);
    stack.push_back({root, 0, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const std::vector<Slot*>& slots =
            mode == CollectMode::Inputs ? frame.node->inputs : frame.node->listed;
        Node* next = nullptr;
        bool exhausted = true;
        while (frame.slotIndex < slots.size()) {
            Slot* slot = slots[frame.slotIndex];
            if (slot->IsMulti()) {
                if (frame.sourceIndex < slot->RawSources().size()) {
                    next = slot->RawSources()[frame.sourceIndex++];
                    exhausted = false;
                    break;
                }
            } else if (frame.sourceIndex == 0) {
                frame.sourceIndex = 1;
                if (slot->RawSource() && !slot->UsesDefault()) {
                    next = slot->RawSource();
                    exhausted = false;
                    break;
                }
                continue;
            }
            ++frame.slotIndex;
            frame.sourceIndex = 0;
        }
        if (exhausted) {
            out.push_back(frame.node);
            stack.pop_back();
            continue;
        }
        if (next && visited.insert(next).second) stack.push_back({next, 0, 0});
    }
}

void RemoveDependent(Node* node, Slot* slot) {
    auto& list = node->dependents;
    list.erase(std::remove(list.begin(), list.end(), slot), list.end());
}
