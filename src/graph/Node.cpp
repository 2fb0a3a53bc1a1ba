#include "graph/Node.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_set>

#include "graph/MessageQueue.h"
#include "graph/Slot.h"
#include "system/Logger.h"

Node::Node(int32_t type) : type(type) {}

Node::~Node() {
    MessageQueue::Instance().RemoveMessagesFor(this);

    if (observers) {
        std::vector<std::shared_ptr<NodeObserver>> current(observers->begin(), observers->end());
        for (const auto& observer : current) {
            observer->node = nullptr;
            observer->OnDeleted();
            observers->erase(observer);
        }
    }

    while (!dependents.empty()) {
        Slot* slot = dependents.back();
        slot->Disconnect(this);
        // A slot that failed to let go must not keep the loop running.
        if (!dependents.empty() && dependents.back() == slot) RemoveDependent(this, slot);
    }
    // Last: letting go of the dependents above still posts in this node's name.
    MessageQueue::Instance().ForgetSender(this);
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
    // Posting may change the list (a handler reconnecting): walk a copy, on the
    // stack when it is short (most nodes feed one or two slots).
    constexpr size_t ShortList = 8;
    size_t count = dependents.size();
    if (count <= ShortList) {
        Slot* current[ShortList];
        std::copy(dependents.begin(), dependents.end(), current);
        for (size_t i = 0; i < count; ++i) Post(this, current[i]->Owner(), code, current[i]);
        return;
    }
    // A long list is copied into room kept from call to call, one room per
    // nesting level (a post may deliver at once, and the handlers notify in
    // turn): a node feeding many slots does not allocate and free a large
    // array every time it changes.
    static std::deque<std::vector<Slot*>> rooms;
    static size_t depth = 0;
    if (rooms.size() <= depth) rooms.emplace_back();
    std::vector<Slot*>& current = rooms[depth];
    current.assign(dependents.begin(), dependents.end());
    ++depth;
    // The dependents of a busy node lie all over memory (every clip's scene slot
    // on a shared scene): ask for each slot, then its owner, a few posts ahead,
    // so that the posts do not wait for memory one after the other.
    constexpr size_t SlotsAhead = 16, OwnersAhead = 8;
    for (size_t i = 0; i < count; ++i) {
        if (i + SlotsAhead < count) __builtin_prefetch(current[i + SlotsAhead]);
        if (i + OwnersAhead < count) __builtin_prefetch(current[i + OwnersAhead]->Owner());
        Post(this, current[i]->Owner(), code, current[i]);
    }
    --depth;
}

namespace {

// Slot lists start with room for a few slots: one allocation for most nodes.
template <typename Item>
void Append(std::vector<Item>& list, Item item) {
    if (list.capacity() == 0) list.reserve(4);
    list.push_back(item);
}

}  // namespace

void Node::RegisterSlot(Slot* slot, bool input, bool named, bool listedSlot) {
    if (input) Append(inputs, slot);
    if (listedSlot) Append(listed, slot);
    if (!named) return;
    // A later slot of the same name takes the earlier one's place.
    const std::string* key = slot->NameDescriptor().get();
    for (auto& entry : namedSlots) {
        if (entry.first == key) {
            entry.second = slot;
            return;
        }
    }
    Append(namedSlots, std::make_pair(key, slot));
}

void Node::ClearSlotLists() {
    inputs.clear();
    listed.clear();
    namedSlots.clear();
}

Slot* Node::FindNamedSlot(const SlotName& slotName) const {
    for (const auto& entry : namedSlots)
        if (entry.first == slotName.get()) return entry.second;
    return nullptr;
}

Slot* Node::FindInput(std::string_view name) const {
    for (Slot* slot : inputs)
        if (slot->Name() == name) return slot;
    return nullptr;
}

void Node::AddObserver(const std::shared_ptr<NodeObserver>& observer) {
    observer->node = this;
    if (!observers) observers = std::make_unique<std::set<std::shared_ptr<NodeObserver>>>();
    observers->insert(observer);
}

void Node::RemoveObserver(const std::shared_ptr<NodeObserver>& observer) {
    if (observers) observers->erase(observer);
}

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
        LOG_ERROR(
            "Node \"%s\" (type %d) draws from itself through its inputs; the cycle is cut here.",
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
            LOG_ERROR(
                "Node \"%s\" (type %d) draws from itself through its inputs; the cycle is cut here.",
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
    // A slot stands among a node's dependents at most once (connecting never
    // adds it twice), so the search ends at the entry. From the back: a node's
    // destruction lets go of its dependents last first, and a freed document
    // its nodes last made first, so the entry is found at once and nothing shifts.
    auto& list = node->dependents;
    for (size_t i = list.size(); i > 0; --i)
        if (list[i - 1] == slot) {
            list.erase(list.begin() + (i - 1), list.begin() + i);
            return;
        }
}
