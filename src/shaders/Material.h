#pragma once
// Tells a drawable which pass draws it in each render phase: the shadow pass
// when drawing into the sky-light shadow map, the solid pass when drawing into
// the G-buffer. Holds nothing but the two connections.
#include "graph/Node.h"
#include "graph/TypedSlot.h"
#include "shaders/Pass.h"

enum RenderPhase : int {
    ShadowPhase = 0,  // into the sky-light shadow map
    SolidPhase = 1,   // into the G-buffer
};

class Material : public Node {
public:
    Material();

    void HandleMessage(const Message& message) override;

    // The pass of phase, or null when its slot is unconnected or the phase is unknown.
    Pass* GetPass(int phase) const;

    TypedSlot<PassType, Pass> solidPass;
    TypedSlot<PassType, Pass> shadowPass;
};
