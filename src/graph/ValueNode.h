#pragma once
// Nodes that offer a value of type code N. StaticValueNode stores it; the
// "Float", "Vec3", "Vec4", "String" and "Texture" classes are plain instances.
#include "graph/MessageQueue.h"
#include "graph/Node.h"
#include "graph/ValueTypes.h"

template <int N>
class ValueNode : public Node {
public:
    ValueNode() : Node(N) {}
    // The current value; valid for the node's lifetime. Computed values evaluate first.
    virtual const ValueOf<N>* GetValue() = 0;
};

template <int N>
class StaticValueNode : public ValueNode<N> {
public:
    StaticValueNode() : value() {}

    const ValueOf<N>* GetValue() override { return &value; }

    // Stores v and tells the dependents, but only when v differs.
    void SetValue(const ValueOf<N>& v) {
        if (!ValuesDiffer(value, v)) return;
        value = v;
        this->NotifyDependents(ValueChanged);
    }

    ValueOf<N> value;
};
