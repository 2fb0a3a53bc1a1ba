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

    void Post(Node* sender, Node* target, int32_t code, Slot* slot);
    // Forgets every queued record for target (a node being destroyed).
    void RemoveMessagesFor(Node* target);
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
    void Deliver(const Message& message);
    void PassStructureChangeOn(Node* target);
    void ReportStructureCycles();

    // Small drains keep their records without the table: a record is pending while
    // it waits in the queue, and each delivery is logged. The table takes over (the
    // log entered into it) once a drain holds or delivers more than a few records,
    // long before any record could have come round often enough to be circling.
    void UseRecordTable();
    bool PendingInQueue(const Message& message) const;

    // True when message, delivered deliveries times in this drain, has gone round so
    // often that the graph must hold a cycle (documents come from outside).
    bool IsCircling(const Message& message, int deliveries);
    void ReportCircling(Node* target);

    // Open-addressing table of records: whether each is pending and how often it
    // was delivered. Entries are never removed one by one, only all at once, and
    // clearing keeps the storage.
    class RecordTable {
    public:
        struct Entry {
            Message message;
            int32_t deliveries;
            bool pending;
            bool used;
        };
        // The entry of message, made (not pending, no deliveries) when absent.
        Entry& Find(const Message& message);
        Entry* FindExisting(const Message& message);
        void Clear();

    private:
        void Grow();
        std::vector<Entry> entries;  // power-of-two size, or empty
        std::vector<uint32_t> usedSlots;
    };

    // A queued record; a merged one stands for every StructureChanged of its target
    // while structure changes are held or coalesced, and has no entry in records.
    struct Queued {
        Message message;
        bool merged;
    };

    RecordTable records;        // this drain's records
    std::vector<Queued> queue;  // records from head on are still to deliver
    size_t head = 0;
    bool draining = false;
    Message outermost{};             // the record that started the running drain
    bool outermostTabled = false;    // whether it has its entry in records
    bool tabling = false;            // records (not the queue and the log) track this drain
    std::vector<Message> delivered;  // this drain's deliveries of unmerged records, until tabling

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
