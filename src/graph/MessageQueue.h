#pragma once
// The process-wide message queue. A post that equals a pending record is
// dropped; the outermost post drains the queue in posting order before it
// returns, so a handler's own posts are delivered after everything already queued.
#include <cstddef>
#include <deque>
#include <set>
#include <unordered_map>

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
    size_t PendingCount() const { return queue.size(); }

private:
    MessageQueue() = default;
    void Drain();
    void Deliver(const Message& message);

    // True when message has already gone round so often in this drain that the
    // graph must hold a cycle (documents come from outside).
    bool IsCircling(const Message& message);

    struct Order {
        bool operator()(const Message& a, const Message& b) const;
    };
    struct Hash {
        size_t operator()(const Message& m) const;
    };
    struct Equal {
        bool operator()(const Message& a, const Message& b) const;
    };
    std::set<Message, Order> pending;
    std::deque<Message> queue;
    std::unordered_map<Message, int, Hash, Equal> deliveredThisDrain;
    bool draining = false;
};

inline void Post(Node* sender, Node* target, int32_t code, Slot* slot) {
    MessageQueue::Instance().Post(sender, target, code, slot);
}
