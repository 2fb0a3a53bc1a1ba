#pragma once
// A node that draws from a stub, as a pass does, and records the messages the
// stub's changes bring it; a test can also act from inside its handler.
#include <functional>
#include <vector>

#include "graph/NodeObserver.h"
#include "graph/TypedSlot.h"
#include "shaders/StubNode.h"

class StubWatcher : public Node {
public:
    explicit StubWatcher(StubNode* stub = nullptr)
        : Node(PassType), stubSlot(this, InternSlotName("Stub"), false, true, true) {
        if (stub) stubSlot.Connect(stub);
        codes.clear();
    }

    void HandleMessage(const Message& message) override {
        codes.push_back(message.code);
        if (onMessage) onMessage(message);
    }

    size_t CountOf(int32_t code) const {
        size_t count = 0;
        for (int32_t received : codes) count += received == code;
        return count;
    }

    // Before the slot: its construction already delivers a message to the handler.
    std::vector<int32_t> codes;
    std::function<void(const Message&)> onMessage;
    TypedSlot<StubType, StubNode> stubSlot;
};

class RebuildObserver : public NodeObserver {
public:
    void OnSlotsRebuilt() override { ++rebuilds; }
    int rebuilds = 0;
};

// Gives stub this text and evaluates it, as the document loader does.
inline void Analyze(StubNode& stub, const std::string& text) {
    stub.source.SetDefault(text);
    stub.Evaluate();
}
