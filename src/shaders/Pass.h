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
#include "render/ProgramCache.h"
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
    // Switches to the program of the build this pass deferred (or, when it
    // failed, keeps the old one and reports why). Called by PassBuildQueue.
    void FinishBuild();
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
    // The build of the current sources while the old program still draws.
    std::shared_ptr<ProgramBuild> pendingBuild;
    bool changeNoted = false;      // listed by PassBuildQueue to start its build
    bool lastBuildFailed = false;  // the last build made no program (an old one may draw on)

    TypedSlot<StubType, StubNode> fragmentShader;
    TypedSlot<StubType, StubNode> vertexShader;
    TypedSlot<StubType, StubNode> uberShader;  // only makes an edit of "uber" reach the pass
    ValueSlot<FloatType> faceMode;
    ValueSlot<FloatType> blending;

private:
    void ReleaseProgram();
    // Whether a build now may run beside the frames: the driver builds in
    // parallel, and either a production is gathering its builds or this pass
    // has a program that goes on drawing until the switch.
    bool MayBuildBesideFrames() const;
    // Hands the build of the current sources to the driver and waits for the
    // switch; false where it builds at once instead.
    bool StartBuildBesideFrames();
    bool switching = false;  // inside FinishBuild

    size_t livePlace = 0;  // index in the list of every live pass
};

// Face and blend modes from the "Face mode" and "Blending" slot values.
FaceMode SelectFaceMode(float value);
BlendMode SelectBlendMode(float value);
