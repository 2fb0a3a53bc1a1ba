#pragma once
// A slot that takes a value of type code N. It carries its own default node and
// sits on it whenever nothing else is connected, so reading it never fails.
#include "graph/Slot.h"
#include "graph/ValueNode.h"

template <int N>
class ValueSlot : public Slot {
public:
    ValueSlot(Node* owner, const SlotName& name, bool multi, bool input, bool named,
              float minimum = 0.0f, float maximum = 1.0f)
        : Slot(N, owner, name, multi, input, named, true), minimum(minimum), maximum(maximum) {
        Connect(&defaultNode);
    }

    ~ValueSlot() override {
        // The default node goes first (as a member): its destruction leaves this slot
        // without a source, then the Slot part lets go of any other source.
        if (source && source != &defaultNode) RemoveDependent(source, this);
        source = nullptr;
        RemoveDependent(&defaultNode, this);
    }

    bool Connect(Node* node) override {
        if (node == source) return true;
        if (node && !Accepts(node->type)) return false;
        if (!node && source == &defaultNode) return true;
        if (source) RemoveDependent(source, this);
        source = node ? node : &defaultNode;
        source->dependents.push_back(this);
        Post(node, owner, ConnectionChanged, this);
        return true;
    }

    void Disconnect(Node* node) override {
        if (source) RemoveDependent(source, this);
        if (source == &defaultNode || !source) {
            source = nullptr;  // only while the default node itself goes away
            return;
        }
        source = &defaultNode;
        defaultNode.dependents.push_back(this);
        Post(node, owner, ConnectionChanged, this);
    }

    void DisconnectAll(bool notify) override {
        if (source == &defaultNode) return;
        if (source) RemoveDependent(source, this);
        source = &defaultNode;
        defaultNode.dependents.push_back(this);
        if (notify) Post(nullptr, owner, ConnectionChanged, this);
    }

    bool UsesDefault() const override { return Source() == &defaultNode; }

    // The value of the source; the default's when the source offers no value of
    // this type (a stub node on a stub value slot).
    const ValueOf<N>& Value() const {
        Node* node = Source();
        if (node && node != &defaultNode && node->type == N)
            return *static_cast<ValueNode<N>*>(node)->GetValue();
        return defaultNode.value;
    }

    void SetDefault(const ValueOf<N>& value) { defaultNode.SetValue(value); }
    const ValueOf<N>& Default() const { return defaultNode.value; }
    StaticValueNode<N>& DefaultNode() { return defaultNode; }

    float minimum;  // carried for tools; nothing clamps to it
    float maximum;

private:
    StaticValueNode<N> defaultNode;
};
