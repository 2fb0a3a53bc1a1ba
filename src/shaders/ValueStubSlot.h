#pragma once
// A stub parameter's value slot: takes a value node of type code N, as any
// value slot does, or a stub node whose function result is passed in GLSL.
// It does not compare the stub's return type; a mismatch shows when the
// generated program is compiled.
#include "graph/ValueSlot.h"

template <int N>
class ValueStubSlot : public ValueSlot<N> {
public:
    using ValueSlot<N>::ValueSlot;

    bool Accepts(int32_t nodeType) const override { return nodeType == N || nodeType == StubType; }
};
