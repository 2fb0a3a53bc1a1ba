#include "graph/MessageQueue.h"

#include <algorithm>

#include "graph/Node.h"
#include "graph/Slot.h"
#include "system/Logger.h"

namespace {

// A target with more records than this in one drain has them indexed by hash;
// up to this many are found by walking its chain.
constexpr uint32_t ChainLimit = 8;
constexpr size_t FirstIndexSize = 64;
// Storage this large that this many drains in a row used little of is given
// back: a production that is unloaded does not keep its busiest drain's room,
// while one whose every frame needs it does not allocate it anew each frame.
constexpr size_t LargeStorage = 4096;
constexpr uint32_t UnderusedDrainLimit = 256;

uint64_t Mix(uint64_t h) {
    h ^= h >> 31;
    h *= 0x7fb5d329728ea185ull;
    h ^= h >> 27;
    h *= 0x81dadef4bc2dd44dull;
    return h ^ (h >> 33);
}

uint32_t HashOf(const Message& m) {
    uint64_t h = reinterpret_cast<uintptr_t>(m.target);
    h = Mix(h ^ reinterpret_cast<uintptr_t>(m.sender) * 0x9e3779b97f4a7c15ull);
    h ^= reinterpret_cast<uintptr_t>(m.slot) * 0xc2b2ae3d27d4eb4full;
    return static_cast<uint32_t>(Mix(h ^ static_cast<uint32_t>(m.code)) >> 32);
}

bool SameRecord(const Message& a, const Message& b) {
    return a.target == b.target && a.sender == b.sender && a.slot == b.slot && a.code == b.code;
}

}  // namespace

uint32_t MessageQueue::RecordTable::Latest(const Node* target) const {
    // A node's mark may be left from an earlier drain: it counts only when it
    // names a record of this drain for that very node. A record of this drain
    // for the node would have set the mark, so a stale mark never passes.
    const uint32_t latest = target->latestRecord;
    if (latest == 0 || latest > records.size() || records[latest - 1].message.target != target)
        return 0;
    return latest;
}

uint32_t MessageQueue::RecordTable::LatestSent(const Node* sender) const {
    const uint32_t latest = sender->latestSentRecord;
    if (latest == 0 || latest > records.size()) return 0;
    const Record& record = records[latest - 1];
    if (record.message.sender != sender || record.senderRecords == 0) return 0;
    return latest;
}

uint32_t MessageQueue::RecordTable::FindExisting(const Message& message, bool senderAlive) const {
    const uint32_t latest = Latest(message.target);
    if (latest == 0) return NoRecord;
    if (records[latest - 1].targetRecords <= ChainLimit) {
        for (uint32_t at = latest; at != 0; at = records[at - 1].previousForTarget)
            if (SameRecord(records[at - 1].message, message)) return at - 1;
        return NoRecord;
    }
    if (senderAlive && message.sender) {
        // Every record this node sent while alive is on its chain; while the
        // chain is short it is complete without the index.
        const uint32_t sent = LatestSent(message.sender);
        if (sent == 0 || records[sent - 1].senderRecords <= ChainLimit) {
            for (uint32_t at = sent; at != 0; at = records[at - 1].previousForSender)
                if (SameRecord(records[at - 1].message, message)) return at - 1;
            if (!sendersGone) return NoRecord;
        }
    }
    if (index.empty()) return NoRecord;
    const uint32_t hash = HashOf(message);
    const size_t mask = index.size() - 1;
    for (size_t place = hash & mask;; place = (place + 1) & mask) {
        const uint64_t entry = index[place];
        if (entry == 0) return NoRecord;
        const uint32_t record = static_cast<uint32_t>(entry) - 1;
        if (static_cast<uint32_t>(entry >> 32) == hash &&
            SameRecord(records[record].message, message))
            return record;
    }
}

uint32_t MessageQueue::RecordTable::Find(const Message& message, bool senderAlive) {
    const uint32_t found = FindExisting(message, senderAlive);
    if (found != NoRecord) return found;
    Node* target = message.target;
    const uint32_t previous = Latest(target);
    const uint32_t count = previous == 0 ? 1 : records[previous - 1].targetRecords + 1;
    const auto record = static_cast<uint32_t>(records.size());
    Record made{};
    made.message = message;
    made.previousForTarget = previous;
    made.targetRecords = count;
    made.crowdedTarget = count > ChainLimit;
    Node* sender = senderAlive ? message.sender : nullptr;
    if (sender) {
        made.previousForSender = LatestSent(sender);
        made.senderRecords =
            made.previousForSender == 0 ? 1 : records[made.previousForSender - 1].senderRecords + 1;
        made.bySender = made.senderRecords <= ChainLimit;
        sender->latestSentRecord = record + 1;
    }
    records.push_back(made);
    target->latestRecord = record + 1;
    if (count == ChainLimit + 1) {
        // The target just became crowded: its chain no longer finds its records.
        for (uint32_t at = record + 1; at != 0; at = records[at - 1].previousForTarget) {
            records[at - 1].crowdedTarget = true;
            IndexIfUnfound(at - 1);
        }
    } else {
        IndexIfUnfound(record);
    }
    if (made.senderRecords == ChainLimit + 1) {
        // The sender just became crowded: its chain no longer finds its records either.
        for (uint32_t at = record + 1; at != 0; at = records[at - 1].previousForSender) {
            records[at - 1].bySender = false;
            IndexIfUnfound(at - 1);
        }
    }
    return record;
}

void MessageQueue::RecordTable::IndexIfUnfound(uint32_t record) {
    Record& entry = records[record];
    if (!entry.crowdedTarget || entry.bySender || entry.indexed) return;
    entry.indexed = true;
    Index(record);
}

void MessageQueue::RecordTable::ForgetSender(Node* node) {
    const uint32_t latest = LatestSent(node);
    node->latestSentRecord = 0;
    if (latest == 0) return;
    sendersGone = true;
    for (uint32_t at = latest; at != 0; at = records[at - 1].previousForSender) {
        Record& record = records[at - 1];
        record.senderGone = true;
        record.bySender = false;
        IndexIfUnfound(at - 1);
    }
}

void MessageQueue::RecordTable::Index(uint32_t record) {
    if ((usedPlaces.size() + 1) * 2 > index.size()) GrowIndex();
    const uint32_t hash = HashOf(records[record].message);
    const size_t mask = index.size() - 1;
    size_t place = hash & mask;
    while (index[place] != 0) place = (place + 1) & mask;
    index[place] = (static_cast<uint64_t>(hash) << 32) | (record + 1);
    usedPlaces.push_back(static_cast<uint32_t>(place));
}

void MessageQueue::RecordTable::GrowIndex() {
    std::vector<uint64_t> old;
    old.swap(index);
    index.assign(old.empty() ? FirstIndexSize : old.size() * 2, 0);
    const size_t mask = index.size() - 1;
    for (uint32_t& place : usedPlaces) {
        const uint64_t entry = old[place];
        size_t moved = static_cast<uint32_t>(entry >> 32) & mask;
        while (index[moved] != 0) moved = (moved + 1) & mask;
        index[moved] = entry;
        place = static_cast<uint32_t>(moved);
    }
}

void MessageQueue::RecordTable::Clear() {
    const bool underused =
        records.capacity() > LargeStorage && records.size() * 16 < records.capacity();
    underusedDrains = underused ? underusedDrains + 1 : 0;
    if (underusedDrains > UnderusedDrainLimit) {
        underusedDrains = 0;
        sendersGone = false;
        records = std::vector<Record>();
        index = std::vector<uint64_t>();
        usedPlaces = std::vector<uint32_t>();
        return;
    }
    records.clear();
    for (uint32_t place : usedPlaces) index[place] = 0;
    usedPlaces.clear();
    sendersGone = false;
}

MessageQueue& MessageQueue::Instance() {
    static MessageQueue* instance = new MessageQueue();
    return *instance;
}

void MessageQueue::Post(Node* sender, Node* target, int32_t code, Slot* slot) {
    PostFrom(Message{sender, target, slot, code}, true);
}

void MessageQueue::PostFrom(const Message& message, bool senderAlive) {
    Node* target = message.target;
    if (message.code == StructureChanged) {
        // News of a new change, not a node passing earlier news on.
        if (!walking) ++structureEpoch;
        if (holds > 0 || (coalescing && walking)) {
            if (target->structureQueued) return;  // the waiting one stands for both
            target->structureQueued = true;
            if (holds > 0) held.push_back(message);
            else QueueMerged(message);
            return;
        }
    }
    if (!draining) {
        // The outermost post: nothing is pending, so it is delivered at once.
        draining = true;
        records[records.Find(message, senderAlive)].deliveries = 1;
        Deliver(message, senderAlive);
        Drain();
        EndDrain();
        return;
    }
    const uint32_t record = records.Find(message, senderAlive);
    if (records[record].pending) return;  // the pending one stands for both
    records[record].pending = true;
    queue.push_back(record);  // the running drain delivers it
}

void MessageQueue::QueueMerged(const Message& message) {
    queue.push_back(MergedEntry | static_cast<uint32_t>(merged.size()));
    merged.push_back(message);
}

void MessageQueue::RemoveMessagesFor(Node* target) {
    size_t kept = head;
    for (size_t i = head; i < queue.size(); ++i) {
        const uint32_t entry = queue[i];
        if (QueuedMessage(entry).target != target) {
            queue[kept++] = entry;
        } else if (!(entry & MergedEntry)) {
            records[entry].pending = false;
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

void MessageQueue::ForgetSender(Node* node) { records.ForgetSender(node); }

void MessageQueue::HoldStructureChanges() { ++holds; }

void MessageQueue::ReleaseStructureChanges() {
    if (holds == 0 || --holds > 0) return;
    if (held.empty()) return;
    // No node has passed anything on in this epoch yet.
    ++structureEpoch;
    coalescing = true;
    for (const Message& message : held) QueueMerged(message);
    held.clear();
    if (draining) return;  // the running drain delivers them
    draining = true;
    Drain();
    EndDrain();
}

void MessageQueue::Drain() {
    while (head < queue.size()) {
        // A long drain delivers to nodes all over memory: ask for the node a few
        // deliveries ahead (its first lines hold what delivering reads).
        constexpr size_t TargetsAhead = 8;
        if (head + TargetsAhead < queue.size()) {
            const char* ahead =
                reinterpret_cast<const char*>(QueuedMessage(queue[head + TargetsAhead]).target);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        const uint32_t entry = queue[head++];
        // A copy: delivering may post, and the tables grow.
        const Message message = QueuedMessage(entry);
        bool circling = false;
        bool senderAlive = true;  // a merged record's sender is not read
        // from here on an equal record may be posted again
        if (entry & MergedEntry) {
            message.target->structureQueued = false;
        } else {
            RecordTable::Record& record = records[entry];
            record.pending = false;
            senderAlive = !record.senderGone;
            circling = IsCircling(message, ++record.deliveries);
        }
        if (!circling) Deliver(message, senderAlive);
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
    records.Clear();
    // Merged records come from loads and edits, not from every frame.
    if (merged.capacity() > LargeStorage) merged = std::vector<Message>();
    else merged.clear();
    if (coalescing) {
        ReportStructureCycles();
        for (Node* node : walkedNodes) {
            if (!node) continue;
            node->structureWalkIndex = 0;
            node->structureSearch = 0;
        }
        if (walkedNodes.capacity() > LargeStorage) walkedNodes = std::vector<Node*>();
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

void MessageQueue::Deliver(const Message& message, bool senderAlive) {
    Node* target = message.target;
    switch (message.code) {
        case ConnectionChanged: {
            bool ready = true;
            for (Slot* slot : target->inputs) {
                if (!slot->IsMulti() && !slot->Source()) ready = false;
            }
            target->ready = ready;
            PostFrom(Message{message.sender, target, message.slot, StructureChanged}, senderAlive);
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
