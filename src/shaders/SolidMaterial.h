#pragma once
// A ready-made material: its solid pass draws with the library stubs
// "material/solid/solidPass-vertex" and "material/solid/solidPass-fragment",
// its shadow pass is the engine's built-in one, and the fragment stub's
// parameters appear as the node's own input slots, so a document sets or
// connects them on the material. A reference to it resolves to the embedded
// Material. The exposed slots stay owned by the fragment stub.
#include "graph/Node.h"
#include "graph/Slot.h"
#include "shaders/Material.h"
#include "shaders/Pass.h"
#include "shaders/StubNode.h"

class SolidMaterial : public Node {
public:
    SolidMaterial();
    ~SolidMaterial() override;

    Node* Resolve() override { return &material; }
    void HandleMessage(const Message& message) override;

    // Makes the node's slot lists the fragment stub's current parameter slots.
    void ExposeParameters();

    Material material;
    Pass pass;
    StubNode vertexStub;
    StubNode fragmentStub;
    Slot link;  // on the embedded material: its changes reach this node
};
