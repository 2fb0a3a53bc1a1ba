#pragma once
// The one process-wide message queue. A record equal to one still pending is
// dropped; the outermost Post drains the queue in posting order before it
// returns, so a handler's own posts are delivered after everything already queued.
// Posting and delivering allocate nothing once the queue's storage has grown to
// the busiest drain seen: records live in flat tables cleared without freeing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graph/Message.h"

class MessageQueue {
public:
    // Deliveries of one record within one drain beyond which it is dropped.
    static constexpr int MaxRedeliveries = 256;

    static MessageQueue& Instance();

    // The sender, when there is one, is a live node.
    void Post(Node* sender, Node* target, int32_t code, Slot* slot);
    // Forgets every queued record for target (a node being destroyed).
    void RemoveMessagesFor(Node* target);
    // Stops reading node for the records it sent (a node being destroyed, after
    // its last post): they stay in the drain, found without it.
    void ForgetSender(Node* node);
    bool IsDraining() const { return draining; }
    size_t PendingCount() const { return queue.size() - head + held.size(); }

    // While a hold is in place (a document making its connections), StructureChanged
    // records wait, merged into one per target (the first one posted); everything else
    // is delivered as usual. Releasing the last hold delivers the waiting records in
    // one drain in which a node passes the news to its dependents only once between
    // two changes, and hears it at most once while it is queued, so a long chain is
    // walked once in place of once per connection.
    void HoldStructureChanges();
    void ReleaseStructureChanges();

private:
    MessageQueue() = default;
    void Drain();
    void EndDrain();
    void PostFrom(const Message& message, bool senderAlive);
    // senderAlive: the message's sender is still the node that posted it.
    void Deliver(const Message& message, bool senderAlive);
    void PassStructureChangeOn(Node* target);
    void ReportStructureCycles();

    // True when message, delivered deliveries times in this drain, has gone round so
    // often that the graph must hold a cycle (documents come from outside).
    bool IsCircling(const Message& message, int deliveries);
    void ReportCircling(Node* target);

    // This drain's records, in order of first posting: whether each is pending and
    // how often it was delivered. A record is found through its target: the few
    // records of most targets are chained from the target node itself, so a drain
    // that touches many nodes walks memory in the order it posts. A target with
    // many records (a movie hearing from every clip) has them found through their
    // senders instead, each chained from its live sender node as well, while the
    // sender has few; the rest are indexed by hash. So one node notifying many and
    // many notifying one both stay on memory the drain touches anyway. Records are
    // never removed one by one, only all at once, and clearing keeps the storage.
    class RecordTable {
    public:
        struct Record {
            Message message;
            uint32_t previousForTarget;  // 1 + index of the target's previous record, or 0
            uint32_t targetRecords;      // the target's records up to this one
            uint32_t previousForSender;  // 1 + index of the sender's previous chained record, or 0
            uint32_t senderRecords;  // the sender's chained records up to this one; 0: unchained
            int32_t deliveries;
            bool pending;
            bool crowdedTarget : 1;  // its target has more records than a chain holds
            bool bySender : 1;       // found through its sender's chain
            bool indexed : 1;
            bool senderGone : 1;  // its sender was destroyed in this drain
        };
        // The index of message's record, made (not pending, no deliveries) when
        // absent. senderAlive: the sender may be read (a destroyed one may not).
        uint32_t Find(const Message& message, bool senderAlive);
        // The index of message's record, or NoRecord.
        uint32_t FindExisting(const Message& message, bool senderAlive) const;
        Record& operator[](uint32_t index) { return records[index]; }
        // node is being destroyed: its records are found without it from now on.
        void ForgetSender(Node* node);
        void Clear();

        static constexpr uint32_t NoRecord = UINT32_MAX;

    private:
        // 1 + index of target's latest record in this drain, or 0.
        uint32_t Latest(const Node* target) const;
        // 1 + index of the latest record chained from sender in this drain, or 0.
        uint32_t LatestSent(const Node* sender) const;
        // Indexes a record that a crowded target holds and its sender's chain does not.
        void IndexIfUnfound(uint32_t record);
        void Index(uint32_t record);
        void GrowIndex();

        std::vector<Record> records;
        // Open addressing over the records of crowded targets: each used place
        // holds the record's hash (high half) and 1 + its index (low half).
        std::vector<uint64_t> index;  // power-of-two size, or empty
        std::vector<uint32_t> usedPlaces;
        uint32_t underusedDrains = 0;  // drains in a row that used little of the storage
        // A sender was destroyed in this drain: a new node at its address may match
        // its records, which only the index then finds.
        bool sendersGone = false;
    };

    // A queued record is its index in records: a long drain queues as many
    // records as it makes, and an index is an eighth of the message it stands
    // for, which the record holds already. A merged one stands for every
    // StructureChanged of its target while structure changes are held or
    // coalesced, has no record, and is the index of its message in merged,
    // marked with MergedEntry.
    static constexpr uint32_t MergedEntry = 0x80000000u;
    void QueueMerged(const Message& message);
    const Message& QueuedMessage(uint32_t entry) {
        return (entry & MergedEntry) ? merged[entry & ~MergedEntry] : records[entry].message;
    }

    RecordTable records;          // this drain's records
    std::vector<uint32_t> queue;  // entries from head on are still to deliver
    size_t head = 0;
    std::vector<Message> merged;  // this drain's merged records
    bool draining = false;

    int holds = 0;
    std::vector<Message> held;  // StructureChanged records waiting for the release, one per target
    bool coalescing = false;    // the drain started by a release is running
    bool walking = false;       // a node passes a StructureChanged on
    uint64_t structureEpoch = 1;     // advanced by every StructureChanged not from a walk
    std::vector<Node*> walkedNodes;  // during a coalescing drain; null once destroyed
};

inline void Post(Node* sender, Node* target, int32_t code, Slot* slot) {
    MessageQueue::Instance().Post(sender, target, code, slot);
}

// Holds structure changes for the lifetime of the object.
class StructureChangeHold {
public:
    StructureChangeHold() { MessageQueue::Instance().HoldStructureChanges(); }
    ~StructureChangeHold() { MessageQueue::Instance().ReleaseStructureChanges(); }
    StructureChangeHold(const StructureChangeHold&) = delete;
    StructureChangeHold& operator=(const StructureChangeHold&) = delete;
};
