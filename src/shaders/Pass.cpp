#include "shaders/Pass.h"

#include <string>
#include <unordered_map>

#include "render/EngineServices.h"
#include "graph/MessageQueue.h"
#include "graph/NodeClass.h"
#include "graph/ValueNode.h"
#include "render/GlobalUniforms.h"
#include "render/GpuTexture.h"
#include "render/OpenGLAPI.h"
#include "render/ProgramCache.h"
#include "shaders/EngineStubs.h"
#include "shaders/PassBuildQueue.h"
#include "shaders/ShaderBuilder.h"
#include "shaders/ShaderErrorReport.h"
#include "shaders/StubLibrary.h"
#include "system/Logger.h"

namespace {

const SlotName FragmentShaderName = InternSlotName("Fragment shader");
const SlotName VertexShaderName = InternSlotName("Vertex shader");
const SlotName UberShaderName = InternSlotName("Uber Shader");
const SlotName FaceModeName = InternSlotName("Face mode");
const SlotName BlendingName = InternSlotName("Blending");
const SlotName HiddenSlotName = InternSlotName("");

// Selector thresholds; a value equal to one falls into the range below it.
constexpr float UpperSelector = 0.666f;
constexpr float LowerSelector = 0.333f;

template <int N>
const void* ValueAddress(Node* node) {
    auto* valueNode = dynamic_cast<ValueNode<N>*>(node);
    return valueNode ? valueNode->GetValue() : nullptr;
}

// The value of a node-bound uniform as consecutive floats, evaluated first;
// null for a node that offers no float value.
const void* NodeValue(Node* node) {
    node->Evaluate();
    switch (node->type) {
        case FloatType: return ValueAddress<FloatType>(node);
        case Vec2Type: return ValueAddress<Vec2Type>(node);
        case Vec3Type: return ValueAddress<Vec3Type>(node);
        case Vec4Type: return ValueAddress<Vec4Type>(node);
        default: return nullptr;
    }
}

GpuTexture* NodeTexture(Node* node) {
    auto* textureNode = dynamic_cast<ValueNode<TextureType>*>(node);
    GpuTexture* const* texture = textureNode ? textureNode->GetValue() : nullptr;
    return texture ? *texture : nullptr;
}

using UniformsByName = std::unordered_map<std::string, const ShaderUniform*>;

// Passes share programs by text: a pass lets go of its share, the last one deletes it.
void ReleaseProgramName(unsigned program) {
    if (program && EngineServices::openGL) EngineServices::openGL->Programs().Release(program);
}

// Vertex entries first, so that a fragment entry of the same name wins.
void IndexByName(const std::vector<ShaderUniform>& vertexList,
                 const std::vector<ShaderUniform>& fragmentList, UniformsByName& out) {
    for (const ShaderUniform& uniform : vertexList) out[uniform.name] = &uniform;
    for (const ShaderUniform& uniform : fragmentList) out[uniform.name] = &uniform;
}

// While a pass rebuilds, holds its share of its last linked program aside: puts
// it back when the rebuild ends without a program, and lets go of it when a
// new one linked (after the new one was had, so a rebuild to the same texts
// keeps the program, and other passes sharing it keep theirs).
class KeptProgram {
public:
    explicit KeptProgram(Pass& pass) : pass(pass) {
        if (!pass.program || !EngineServices::openGL ||
            !EngineServices::openGL->Programs().KeepsLastProgram())
            return;
        program = pass.program;
        pass.program = 0;
        uniformBindings.swap(pass.uniformBindings);
        samplerBindings.swap(pass.samplerBindings);
        attributes.swap(pass.attributes);
        hiddenSlots.swap(pass.hiddenSlots);
    }
    ~KeptProgram() {
        if (!program) return;
        if (!pass.program) {
            LOG_WARNING("Keeping the pass's last working program.");
            pass.program = program;
            pass.uniformBindings.swap(uniformBindings);
            pass.samplerBindings.swap(samplerBindings);
            pass.attributes.swap(attributes);
            pass.hiddenSlots.swap(hiddenSlots);
        } else {
            ReleaseProgramName(program);
        }
    }
    KeptProgram(const KeptProgram&) = delete;
    KeptProgram& operator=(const KeptProgram&) = delete;

private:
    Pass& pass;
    unsigned program = 0;
    std::vector<UniformBinding> uniformBindings;
    std::vector<UniformBinding> samplerBindings;
    std::vector<AttributeInfo> attributes;
    std::vector<std::unique_ptr<Slot>> hiddenSlots;
};

// Every pass that exists, in no particular order, for the questions asked of
// all of them; each pass knows its place, so that one goes without a search.
std::vector<Pass*>& LivePasses() {
    static std::vector<Pass*> passes;
    return passes;
}

}  // namespace

FaceMode SelectFaceMode(float value) {
    if (value > UpperSelector) return CullBack;
    if (value > LowerSelector) return CullNone;
    return CullFront;
}

BlendMode SelectBlendMode(float value) {
    if (value > UpperSelector) return BlendNone;
    if (value > LowerSelector) return BlendAdditive;
    return BlendAlpha;
}

Pass::Pass()
    : Node(PassType),
      renderState{true, CullFront, BlendAlpha},
      fragmentShader(this, FragmentShaderName, false, true, true),
      vertexShader(this, VertexShaderName, false, true, true),
      uberShader(this, UberShaderName, false, false, false),
      faceMode(this, FaceModeName, false, true, true, 0.0f, 1.0f),
      blending(this, BlendingName, false, true, true, 0.0f, 1.0f) {
    StubLibrary* library = EngineServices::stubLibrary;
    if (StubNode* uber = library ? library->Get(EngineStubs::Uber) : nullptr)
        uberShader.Connect(uber);
    livePlace = LivePasses().size();
    LivePasses().push_back(this);
}

Pass::~Pass() {
    // The last pass takes this one's place: a freed document's thousands of
    // passes go in time linear in their number.
    std::vector<Pass*>& passes = LivePasses();
    Pass* last = passes.back();
    passes[livePlace] = last;
    last->livePlace = livePlace;
    passes.pop_back();
    PassBuildQueue::Instance().Forget(*this);
    pendingBuild.reset();
    ShaderErrorReport::Instance().Forget(*this);
    ReleaseProgram();
    hiddenSlots.clear();
    vertexSource.reset();
    fragmentSource.reset();
}

namespace {

// Lets go of a program when it goes out of scope.
struct ProgramShare {
    unsigned program;
    ~ProgramShare() { ReleaseProgramName(program); }
};

}  // namespace

void Pass::ReleaseProgram() {
    ReleaseProgramName(program);
    program = 0;
}

void Pass::HandleMessage(const Message& message) {
    // Runs while the slots are still being built: compares addresses only.
    if (message.code != ConnectionChanged && message.code != ValueChanged) return;
    if (message.slot == &vertexShader || message.slot == &fragmentShader ||
        message.slot == &uberShader) {
        // Both stages are generated together, so they always agree on their names.
        vertexSource.reset();
        fragmentSource.reset();
        operated = false;
        if (pendingBuild || (HasProgram() && MayBuildBesideFrames()))
            PassBuildQueue::Instance().NoteChanged(*this);
    }
    Post(nullptr, this, OutputChanged, nullptr);
}

bool Pass::MayBuildBesideFrames() const {
    OpenGLAPI* gl = EngineServices::openGL;
    if (!gl || !gl->ParallelShaderCompile()) return false;
    return PassBuildQueue::Instance().Gathering() ||
           (HasProgram() && gl->Programs().KeepsLastProgram());
}

bool Pass::StartBuildBesideFrames() {
    if (!vertexSource || !fragmentSource || !MayBuildBesideFrames()) return false;
    // A known fault is reported at once, as it always was, and compiles nothing.
    if (ShaderErrorReport::Instance().FailedBefore(*vertexSource, *fragmentSource)) return false;
    const bool listed = pendingBuild != nullptr;
    // An older build under way is let go: nothing of it is ever used.
    pendingBuild =
        EngineServices::openGL->Programs().Start(vertexSource->text, fragmentSource->text);
    if (!listed) PassBuildQueue::Instance().AddWaiting(*this);
    return true;
}

void Pass::FinishBuild() {
    if (!pendingBuild) return;
    switching = true;
    Operate();
    switching = false;
}

void Pass::Operate() {
    if (!vertexSource) vertexSource = ShaderBuilder::FromStub(vertexShader.Get(), true);
    if (!fragmentSource) fragmentSource = ShaderBuilder::FromStub(fragmentShader.Get(), false);
    if (!switching && StartBuildBesideFrames()) return;
    // Taken now, so that whichever way this build ends the pass no longer waits for it.
    std::shared_ptr<ProgramBuild> build = std::move(pendingBuild);
    lastBuildFailed = true;
    // Whichever way the build ends, the list of passes without a program hears
    // of it, after a kept program has been put back.
    struct ProgramNote {
        Pass& pass;
        ~ProgramNote() { ShaderErrorReport::Instance().NoteProgram(pass, pass.HasProgram()); }
    } note{*this};
    KeptProgram kept(*this);
    uniformBindings.clear();
    samplerBindings.clear();
    attributes.clear();
    // The previous program goes after the new one is had, so that a rebuild to
    // the same texts keeps it without compiling again.
    ProgramShare previous{program};
    program = 0;
    hiddenSlots.clear();

    if (!fragmentSource || !vertexSource) return;

    LOG_INFO("Building render pipeline...");
    // A hidden slot per node-bound value makes the pass hear of its changes.
    std::unordered_map<const ShaderUniform*, Slot*> links;
    for (const ShaderSource* source : {vertexSource.get(), fragmentSource.get()}) {
        for (const std::vector<ShaderUniform>* list : {&source->samplers, &source->uniforms}) {
            for (const ShaderUniform& uniform : *list) {
                if (!uniform.node) continue;
                auto slot = std::make_unique<Slot>(uniform.node->type, this, HiddenSlotName, false,
                                                   false, false, false);
                slot->Connect(uniform.node);
                links[&uniform] = slot.get();
                hiddenSlots.push_back(std::move(slot));
            }
        }
    }

    LOG_INFO("Building shader program...");
    ShaderErrorReport& errors = ShaderErrorReport::Instance();
    if (errors.ReportAgain(*this, *vertexSource, *fragmentSource)) return;
    OpenGLAPI* gl = EngineServices::openGL;
    ShaderProgramFailure failure;
    const ShaderProgram* linked = nullptr;
    if (gl && build) linked = gl->Programs().Finish(*build, &failure);
    else if (gl)
        linked = gl->Programs().Acquire(vertexSource->text, fragmentSource->text, &failure);
    if (!linked) {
        if (gl) errors.Report(*this, *vertexSource, *fragmentSource, failure);
        LOG_ERROR("Missing shader compilation result.");
        return;
    }
    program = linked->program;
    lastBuildFailed = false;

    UniformsByName uniformsByName;
    UniformsByName samplersByName;
    IndexByName(vertexSource->uniforms, fragmentSource->uniforms, uniformsByName);
    IndexByName(vertexSource->samplers, fragmentSource->samplers, samplersByName);
    auto bindingOf = [&links](int location, const ShaderUniform& uniform) {
        auto link = links.find(&uniform);
        return UniformBinding{location, uniform.node, uniform.index,
                              static_cast<NodeType>(uniform.type),
                              link == links.end() ? nullptr : link->second};
    };
    for (const UniformInfo& info : linked->uniforms) {
        auto found = uniformsByName.find(info.name);
        // A uniform a stub body declares itself: nothing supplies its value.
        if (found == uniformsByName.end()) continue;
        uniformBindings.push_back(bindingOf(info.location, *found->second));
    }
    for (const SamplerInfo& info : linked->samplers) {
        auto found = samplersByName.find(info.name);
        if (found != samplersByName.end()) {
            samplerBindings.push_back(bindingOf(info.location, *found->second));
            continue;
        }
        // Unknown to the builder: it still gets a unit of its own, with nothing bound,
        // so that it never shares one with a sampler of another kind.
        samplerBindings.push_back(
            {info.location, nullptr, NodeBoundUniformIndex, TextureType, nullptr});
    }
    attributes = linked->attributes;
}

void Pass::Apply(const GlobalUniforms& globals) {
    OpenGLAPI* gl = EngineServices::openGL;
    if (!gl || !HasProgram()) return;
    renderState.faceMode = SelectFaceMode(faceMode.Value());
    renderState.blendMode = SelectBlendMode(blending.Value());
    gl->SetRenderState(renderState);
    gl->UseProgram(program);

    for (const UniformBinding& binding : uniformBindings) {
        const void* value = nullptr;
        if (binding.index == NodeBoundUniformIndex) {
            Node* node = binding.link ? binding.link->Source() : nullptr;
            value = node ? NodeValue(node) : nullptr;
        } else {
            value = GetGlobalUniform(globals, binding.index).data;
        }
        if (value) gl->SetUniform(binding.location, binding.type, value);
    }

    int unit = 0;
    for (const UniformBinding& binding : samplerBindings) {
        // The layer caches a fixed number of units; a program rarely has this many samplers.
        if (unit >= OpenGLStateCache::TextureUnitCount) {
            LOG_ERROR("Too many samplers: %d units are available.",
                      OpenGLStateCache::TextureUnitCount);
            break;
        }
        GpuTexture* texture = nullptr;
        if (binding.index == NodeBoundUniformIndex) {
            Node* node = binding.link ? binding.link->Source() : nullptr;
            texture = node ? NodeTexture(node) : nullptr;
        } else {
            texture = GetGlobalTexture(globals, binding.index);
        }
        gl->BindSampler(binding.location, texture ? texture->texture : 0, unit,
                        texture && texture->multisample);
        ++unit;
    }
}

bool Pass::AnyMaySample(int32_t globalIndex) {
    for (const Pass* pass : LivePasses()) {
        if (pass->ready && !pass->operated) return true;
        for (const UniformBinding& binding : pass->samplerBindings)
            if (binding.index == globalIndex) return true;
    }
    return false;
}

REGISTER_NODE_CLASS(Pass, Pass, "Pass");
