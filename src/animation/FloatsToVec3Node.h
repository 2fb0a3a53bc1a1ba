#pragma once
// A vec3 made of three float inputs, recomputed lazily: any change of an input
// marks it stale and tells its dependents; the next read computes it again.
#include "graph/ValueSlot.h"

class FloatsToVec3Node : public ValueNode<Vec3Type> {
public:
    FloatsToVec3Node();

    void Operate() override;
    void HandleMessage(const Message& message) override;
    const Vec3* GetValue() override;

    ValueSlot<FloatType> x;
    ValueSlot<FloatType> y;
    ValueSlot<FloatType> z;
    Vec3 value;
};
