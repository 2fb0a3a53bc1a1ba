#include "graph/MessageQueue.h"

#include <algorithm>

#include "graph/Node.h"
#include "graph/Slot.h"
#include "system/Logger.h"

namespace {

constexpr size_t FirstTableSize = 64;
// Beyond these a drain's records go into the table: a queue scanned for a pending
// equal record stays short, and no record can be circling while the log is this short.
constexpr size_t UntabledPendingLimit = 16;
constexpr size_t UntabledDeliveryLimit = 64;
static_assert(UntabledDeliveryLimit < static_cast<size_t>(MessageQueue::MaxRedeliveries),
              "an untabled drain cannot be circling");
// A table this large that a drain used this little of is given back.
constexpr size_t LargeTableSize = 4096;

uint64_t Mix(uint64_t h) {
    h ^= h >> 31;
    h *= 0x7fb5d329728ea185ull;
    h ^= h >> 27;
    h *= 0x81dadef4bc2dd44dull;
    return h ^ (h >> 33);
}

uint64_t HashOf(const Message& m) {
    uint64_t h = reinterpret_cast<uintptr_t>(m.target);
    h = Mix(h ^ reinterpret_cast<uintptr_t>(m.sender) * 0x9e3779b97f4a7c15ull);
    h ^= reinterpret_cast<uintptr_t>(m.slot) * 0xc2b2ae3d27d4eb4full;
    return Mix(h ^ static_cast<uint32_t>(m.code));
}

bool SameRecord(const Message& a, const Message& b) {
    return a.target == b.target && a.sender == b.sender && a.slot == b.slot && a.code == b.code;
}

}  // namespace

MessageQueue::RecordTable::Entry& MessageQueue::RecordTable::Find(const Message& message) {
    if ((usedSlots.size() + 1) * 2 > entries.size()) Grow();
    size_t mask = entries.size() - 1;
    for (size_t slot = HashOf(message) & mask;; slot = (slot + 1) & mask) {
        Entry& entry = entries[slot];
        if (!entry.used) {
            entry = Entry{message, 0, false, true};
            usedSlots.push_back(static_cast<uint32_t>(slot));
            return entry;
        }
        if (SameRecord(entry.message, message)) return entry;
    }
}

MessageQueue::RecordTable::Entry* MessageQueue::RecordTable::FindExisting(const Message& message) {
    if (entries.empty()) return nullptr;
    size_t mask = entries.size() - 1;
    for (size_t slot = HashOf(message) & mask;; slot = (slot + 1) & mask) {
        Entry& entry = entries[slot];
        if (!entry.used) return nullptr;
        if (SameRecord(entry.message, message)) return &entry;
    }
}

void MessageQueue::RecordTable::Clear() {
    if (entries.size() > LargeTableSize && usedSlots.size() * 16 < entries.size()) {
        entries = std::vector<Entry>();
        usedSlots = std::vector<uint32_t>();
        return;
    }
    for (uint32_t slot : usedSlots) entries[slot].used = false;
    usedSlots.clear();
}

void MessageQueue::RecordTable::Grow() {
    std::vector<Entry> old;
    old.swap(entries);
    entries.assign(old.empty() ? FirstTableSize : old.size() * 2, Entry{});
    size_t mask = entries.size() - 1;
    std::vector<uint32_t> oldSlots;
    oldSlots.swap(usedSlots);
    usedSlots.reserve(oldSlots.capacity());
    // Re-enter in the order the records were first entered.
    for (uint32_t oldSlot : oldSlots) {
        const Entry& moved = old[oldSlot];
        size_t slot = HashOf(moved.message) & mask;
        while (entries[slot].used) slot = (slot + 1) & mask;
        entries[slot] = moved;
        usedSlots.push_back(static_cast<uint32_t>(slot));
    }
}

MessageQueue& MessageQueue::Instance() {
    static MessageQueue* instance = new MessageQueue();
    return *instance;
}

void MessageQueue::Post(Node* sender, Node* target, int32_t code, Slot* slot) {
    Message message{sender, target, slot, code};
    if (code == StructureChanged) {
        // News of a new change, not a node passing earlier news on.
        if (!walking) ++structureEpoch;
        if (holds > 0 || (coalescing && walking)) {
            if (target->structureQueued) return;  // the waiting one stands for both
            target->structureQueued = true;
            if (holds > 0) held.push_back(message);
            else queue.push_back({message, true});
            return;
        }
    }
    if (!draining) {
        // The outermost post: nothing is pending, so it is delivered at once. Its
        // record enters the table only if the drain posts anything (it may come again).
        draining = true;
        outermost = message;
        outermostTabled = false;
        Deliver(message);
        Drain();
        EndDrain();
        return;
    }
    if (!tabling && queue.size() - head >= UntabledPendingLimit) UseRecordTable();
    if (!tabling) {
        if (PendingInQueue(message)) return;  // the pending one stands for both
        queue.push_back({message, false});
        return;
    }
    RecordTable::Entry& entry = records.Find(message);
    if (entry.pending) return;  // the pending one stands for both
    entry.pending = true;
    queue.push_back({message, false});  // the running drain delivers it
}

bool MessageQueue::PendingInQueue(const Message& message) const {
    for (size_t i = head; i < queue.size(); ++i)
        if (!queue[i].merged && SameRecord(queue[i].message, message)) return true;
    return false;
}

void MessageQueue::UseRecordTable() {
    tabling = true;
    if (!outermostTabled) {
        outermostTabled = true;
        records.Find(outermost).deliveries = 1;
    }
    for (const Message& message : delivered) ++records.Find(message).deliveries;
    delivered.clear();
    for (size_t i = head; i < queue.size(); ++i)
        if (!queue[i].merged) records.Find(queue[i].message).pending = true;
}

void MessageQueue::RemoveMessagesFor(Node* target) {
    size_t kept = head;
    for (size_t i = head; i < queue.size(); ++i) {
        const Queued& item = queue[i];
        if (item.message.target != target) {
            queue[kept++] = item;
        } else if (!item.merged && tabling) {
            if (RecordTable::Entry* entry = records.FindExisting(item.message))
                entry->pending = false;
        }
    }
    queue.resize(kept);

    if (target->structureQueued) {
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [target](const Message& m) { return m.target == target; }),
                   held.end());
        target->structureQueued = false;
    }
    if (coalescing && target->structureWalkIndex != 0 &&
        walkedNodes[target->structureWalkIndex - 1] == target)
        walkedNodes[target->structureWalkIndex - 1] = nullptr;
}

void MessageQueue::HoldStructureChanges() { ++holds; }

void MessageQueue::ReleaseStructureChanges() {
    if (holds == 0 || --holds > 0) return;
    if (held.empty()) return;
    // No node has passed anything on in this epoch yet.
    ++structureEpoch;
    coalescing = true;
    for (const Message& message : held) queue.push_back({message, true});
    held.clear();
    if (draining) return;  // the running drain delivers them
    draining = true;
    outermostTabled = true;  // no outermost record: the released ones are all merged
    Drain();
    EndDrain();
}

void MessageQueue::Drain() {
    while (head < queue.size()) {
        const Queued item = queue[head++];
        const Message& message = item.message;
        bool circling = false;
        // from here on an equal record may be posted again
        if (item.merged) {
            message.target->structureQueued = false;
        } else {
            if (!tabling && delivered.size() >= UntabledDeliveryLimit) UseRecordTable();
            if (tabling) {
                // Entered when posted, or just now with the rest of the drain.
                RecordTable::Entry& entry = records.Find(message);
                entry.pending = false;
                circling = IsCircling(message, ++entry.deliveries);
            } else {
                delivered.push_back(message);
            }
        }
        if (!circling) Deliver(message);
        // Keep the queue's storage from growing with a long drain.
        if (head == queue.size()) {
            queue.clear();
            head = 0;
        } else if (head >= 1024 && head * 2 >= queue.size()) {
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(head));
            head = 0;
        }
    }
}

void MessageQueue::EndDrain() {
    queue.clear();
    head = 0;
    if (tabling) records.Clear();
    tabling = false;
    delivered.clear();
    if (coalescing) {
        ReportStructureCycles();
        for (Node* node : walkedNodes) {
            if (!node) continue;
            node->structureWalkIndex = 0;
            node->structureSearch = 0;
        }
        if (walkedNodes.capacity() > LargeTableSize) walkedNodes = std::vector<Node*>();
        else walkedNodes.clear();
        coalescing = false;
    }
    draining = false;
}

bool MessageQueue::IsCircling(const Message& message, int deliveries) {
    if (deliveries <= MaxRedeliveries) return false;
    if (deliveries == MaxRedeliveries + 1) ReportCircling(message.target);
    return true;
}

void MessageQueue::ReportCircling(Node* target) {
    LOG_ERROR(
        "Messages circle through node \"%s\" (type %d): its inputs form a cycle; "
        "delivery stops here.",
        target->GetName().c_str(), target->type);
}

void MessageQueue::PassStructureChangeOn(Node* target) {
    if (coalescing) {
        // Its dependents heard of every change up to now already.
        if (target->structureWalk == structureEpoch) return;
        if (target->structureWalkIndex == 0) {
            walkedNodes.push_back(target);
            target->structureWalkIndex = static_cast<uint32_t>(walkedNodes.size());
        }
    }
    target->structureWalk = structureEpoch;
    walking = true;
    target->NotifyDependents(StructureChanged);
    walking = false;
}

void MessageQueue::ReportStructureCycles() {
    // Walking each node once cannot go round a cycle, so look for one: a depth-first
    // search along the dependents of the nodes that passed news on.
    auto walked = [this](Node* node) {
        return node->structureWalkIndex != 0 && walkedNodes[node->structureWalkIndex - 1] == node;
    };
    struct Frame {
        Node* node;
        size_t next;
    };
    std::vector<Frame> stack;
    for (size_t i = 0; i < walkedNodes.size(); ++i) {
        Node* root = walkedNodes[i];
        if (!root || root->structureSearch != 0) continue;
        root->structureSearch = 1;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            Node* node = frame.node;
            if (frame.next >= node->dependents.size()) {
                node->structureSearch = 2;
                stack.pop_back();
                continue;
            }
            Node* next = node->dependents[frame.next++]->Owner();
            if (!walked(next)) continue;
            if (next->structureSearch == 1) {
                ReportCircling(next);
            } else if (next->structureSearch == 0) {
                next->structureSearch = 1;
                stack.push_back({next, 0});
            }
        }
    }
}

void MessageQueue::Deliver(const Message& message) {
    Node* target = message.target;
    switch (message.code) {
        case ConnectionChanged: {
            bool ready = true;
            for (Slot* slot : target->inputs) {
                if (!slot->IsMulti() && !slot->Source()) ready = false;
            }
            target->ready = ready;
            Post(message.sender, target, StructureChanged, message.slot);
            target->ForEachObserver(
                [&](NodeObserver& observer) { observer.OnConnectionChanged(message.slot); });
            break;
        }
        case StructureChanged: PassStructureChangeOn(target); break;
        case OutputChanged:
            target->NotifyDependents(OutputChanged);
            target->ForEachObserver([](NodeObserver& observer) { observer.OnOutputChanged(); });
            break;
        case NameChanged:
            target->ForEachObserver([](NodeObserver& observer) { observer.OnNameChanged(); });
            break;
        default: break;
    }
    target->HandleMessage(message);
}
