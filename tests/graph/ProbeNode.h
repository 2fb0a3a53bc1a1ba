#pragma once
// A small node class for graph tests: records the messages it receives, counts
// its Operate calls and, like a computing node, passes value changes on.
#include <vector>

#include "graph/Node.h"
#include "graph/Slot.h"
#include "graph/TypedSlot.h"
#include "graph/ValueSlot.h"

struct ReceivedMessage {
    Node* sender;
    Slot* slot;
    int32_t code;
};

class ProbeNode : public ValueNode<FloatType> {
public:
    ProbeNode() = default;

    const float* GetValue() override {
        Evaluate();
        return &result;
    }
    void Operate() override { ++operateCount; }
    void HandleMessage(const Message& message) override {
        received.push_back({message.sender, message.slot, message.code});
        if (message.code == ValueChanged && forwardValueChanges) {
            operated = false;
            NotifyDependents(ValueChanged);
        }
    }

    std::vector<int32_t> Codes() const {
        std::vector<int32_t> codes;
        for (const ReceivedMessage& m : received) codes.push_back(m.code);
        return codes;
    }
    size_t CountOf(int32_t code) const {
        size_t count = 0;
        for (const ReceivedMessage& m : received) count += m.code == code;
        return count;
    }

    std::vector<ReceivedMessage> received;
    int operateCount = 0;
    float result = 0;
    bool forwardValueChanges = true;
};

inline SlotName TestSlotName(const char* text) { return InternSlotName(text); }

// A probe drawing on one float input: two of them, each the other's source,
// pass a value change round a cycle.
class CycleProbe : public ProbeNode {
public:
    CycleProbe() : in(this, TestSlotName("in"), false, true, true) {}
    ValueSlot<FloatType> in;
};
