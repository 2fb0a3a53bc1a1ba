#pragma once
// A render pass: turns the stub graphs on its "Vertex shader" and "Fragment
// shader" slots into one linked program, and before each draw sets the render
// state, the program and every uniform and sampler the program uses, from the
// GlobalUniforms record or from the value nodes of the graph. The program is
// rebuilt only after a change that reaches the pass through a shader slot; a
// value change only takes effect at the next Apply.
#include <memory>
#include <vector>

#include "graph/Node.h"
#include "graph/TypedSlot.h"
#include "graph/ValueSlot.h"
#include "render/RenderState.h"
#include "render/ShaderProgram.h"
#include "shaders/ShaderSource.h"
#include "shaders/StubNode.h"

struct GlobalUniforms;

// Where one active uniform or sampler of the program takes its value from.
struct UniformBinding {
    int location;
    Node* node;     // the value node, or null for a global
    int32_t index;  // global uniform row, or NodeBoundUniformIndex
    NodeType type;  // of the ShaderUniform
    Slot* link;     // the hidden slot on node: read through it, it lets go when node goes
};

class Pass : public Node {
public:
    Pass();
    ~Pass() override;

    void Operate() override;
    void HandleMessage(const Message& message) override;

    bool HasProgram() const { return program != 0; }
    // Render state, program, uniforms and samplers for the next draw. Call only
    // after Evaluate, and only when HasProgram.
    void Apply(const GlobalUniforms& globals);
    // Whether a live pass's program samples the global texture of row
    // globalIndex, counting a pass that awaits its build as one that might: a
    // target no program reads need not be filled.
    static bool AnyMaySample(int32_t globalIndex);

    // Members that messages touch come before the slots: slots post while they are built.
    RenderState renderState;  // depthTest is the owner's; Apply sets the two modes
    unsigned program = 0;     // OpenGL program name, 0 while there is none
    std::vector<UniformBinding> uniformBindings;
    std::vector<UniformBinding> samplerBindings;  // position in the list = texture unit
    std::vector<AttributeInfo> attributes;        // of the linked program, for mesh drawing
    std::unique_ptr<ShaderSource> vertexSource;
    std::unique_ptr<ShaderSource> fragmentSource;
    std::vector<std::unique_ptr<Slot>> hiddenSlots;  // one per node-bound uniform or sampler

    TypedSlot<StubType, StubNode> fragmentShader;
    TypedSlot<StubType, StubNode> vertexShader;
    TypedSlot<StubType, StubNode> uberShader;  // only makes an edit of "uber" reach the pass
    ValueSlot<FloatType> faceMode;
    ValueSlot<FloatType> blending;

private:
    void ReleaseProgram();

    size_t livePlace = 0;  // index in the list of every live pass
};

// Face and blend modes from the "Face mode" and "Blending" slot values.
FaceMode SelectFaceMode(float value);
BlendMode SelectBlendMode(float value);
