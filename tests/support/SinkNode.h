#pragma once
// The smallest consumer of a value: one value slot of type N, and a record of
// every message that reaches the node.
#include <vector>

#include "graph/NodeObserver.h"
#include "graph/ValueSlot.h"

template <int N>
class SinkNode : public Node {
public:
    SinkNode() : Node(AnyType), input(this, InternSlotName("Input"), false, true, true) {
        received.clear();
    }

    void HandleMessage(const Message& message) override { received.push_back(message); }

    size_t CountOf(int32_t code) const {
        size_t count = 0;
        for (const Message& m : received) count += m.code == code;
        return count;
    }

    std::vector<Message> received;  // before the slot: it posts while being built
    ValueSlot<N> input;
};

// Counts the observer calls a node makes.
class CountingObserver : public NodeObserver {
public:
    void OnOutputChanged() override { ++outputChanges; }
    void OnTimeChanged(float time) override { times.push_back(time); }

    int outputChanges = 0;
    std::vector<float> times;
};
