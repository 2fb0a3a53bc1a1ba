#include "shaders/StubNode.h"

#include <algorithm>

#include "graph/MessageQueue.h"
#include "graph/NodeClass.h"
#include "shaders/StubAnalyzer.h"
#include "shaders/ValueStubSlot.h"

namespace {

const SlotName SourceName = InternSlotName("Source");

// The slot a parameter of this type gets; none for mat4 and void.
std::unique_ptr<Slot> CreateParameterSlot(Node* owner, const StubParam& param) {
    switch (param.type) {
        case FloatType:
            return std::make_unique<ValueStubSlot<FloatType>>(owner, param.name, false, true, true);
        case Vec2Type:
            return std::make_unique<ValueStubSlot<Vec2Type>>(owner, param.name, false, true, true);
        case Vec3Type:
            return std::make_unique<ValueStubSlot<Vec3Type>>(owner, param.name, false, true, true);
        case Vec4Type:
            return std::make_unique<ValueStubSlot<Vec4Type>>(owner, param.name, false, true, true);
        case TextureType:
            return std::make_unique<ValueSlot<TextureType>>(owner, param.name, false, true, true);
        default: return nullptr;
    }
}

}  // namespace

StubNode::StubNode() : Node(StubType), source(this, SourceName, false, false, true) {}

StubNode::~StubNode() {
    parameterSlots.clear();
    parameterMap.clear();
    parameterIndex.clear();
    ClearSlotLists();
    metadata.reset();
}

Slot* StubNode::GetParameterSlot(size_t index) const {
    return index < parameterMap.size() ? parameterMap[index] : nullptr;
}

Slot* StubNode::FindParameterSlot(const std::string& parameterName) const {
    auto found = parameterIndex.find(parameterName);
    return found == parameterIndex.end() ? nullptr : found->second;
}

void StubNode::Operate() {
    if (rebuilding) return;
    std::unique_ptr<StubMetadata> analyzed = StubAnalyzer::FromText(source.Value());
    if (!analyzed) return;  // a stub without a name keeps what it had

    rebuilding = true;
    // Slot creation delivers messages at once; an Evaluate they lead to must find the stub done.
    operated = true;
    metadata = std::move(analyzed);
    RebuildParameterSlots();
    rebuilding = false;
    ForEachObserver([](NodeObserver& observer) { observer.OnSlotsRebuilt(); });
}

void StubNode::RebuildParameterSlots() {
    std::vector<Slot*> previousInputs = inputs;
    ClearSlotLists();
    parameterMap.clear();
    std::vector<std::unique_ptr<Slot>> oldSlots = std::move(parameterSlots);
    parameterSlots.clear();
    std::unordered_map<std::string, Slot*> reusable = std::move(parameterIndex);
    parameterIndex.clear();

    for (StubParam& param : metadata->params) {
        auto found = reusable.find(*param.name);
        if (found != reusable.end() && found->second->Accepts(param.type)) {
            Slot* slot = found->second;
            reusable.erase(found);
            auto owned =
                std::find_if(oldSlots.begin(), oldSlots.end(),
                             [slot](const std::unique_ptr<Slot>& s) { return s.get() == slot; });
            parameterSlots.push_back(std::move(*owned));
            RegisterSlot(slot, true, true, true);
            param.name = slot->NameDescriptor();
            parameterMap.push_back(slot);
            continue;
        }
        std::unique_ptr<Slot> created = CreateParameterSlot(this, param);
        parameterMap.push_back(created.get());
        if (created) parameterSlots.push_back(std::move(created));
    }
    // The slots nobody took over leave their sources' dependents here.
    oldSlots.clear();

    const std::vector<StubParam>& params = metadata->params;
    for (size_t i = 0; i < params.size(); ++i) {
        if (parameterMap[i]) parameterIndex.emplace(*params[i].name, parameterMap[i]);
    }
    // Only a new slot posts by itself; dropped or reordered ones must be told too,
    // or whoever lists this stub's inputs keeps pointers to destroyed slots.
    if (previousInputs != inputs) Post(nullptr, this, StructureChanged, nullptr);
}

bool StubNode::IsParameterSlot(const Slot* slot) const {
    return std::any_of(parameterSlots.begin(), parameterSlots.end(),
                       [slot](const std::unique_ptr<Slot>& owned) { return owned.get() == slot; });
}

void StubNode::HandleMessage(const Message& message) {
    // Runs while the node is still being built (the "Source" slot connecting to
    // its default): this case touches nothing but the base.
    if (message.code == ConnectionChanged) {
        if (message.slot == &source) operated = false;
        NotifyDependents(ValueChanged);
        return;
    }
    if (message.code != ValueChanged) return;
    if (message.slot == &source) {
        operated = false;
        NotifyDependents(ValueChanged);
        return;
    }
    // News queued for a slot that a rebuild has since destroyed: nothing to read.
    if (!IsParameterSlot(message.slot)) return;
    Node* feeding = message.slot->Source();
    // A stub upstream changes the generated text; a value only a uniform.
    NotifyDependents(feeding && feeding->type == StubType ? ValueChanged : OutputChanged);
}

// A clone takes the prototype's text; its parameter slots appear at its first Evaluate.
template <>
Node* NodeClassOf<StubNode>::Clone(const Node& prototype) const {
    StubNode* clone = new StubNode();
    if (const StubNode* stub = dynamic_cast<const StubNode*>(&prototype))
        clone->source.SetDefault(stub->source.Value());
    return clone;
}

REGISTER_NODE_CLASS(StubNode, StubNode, "Stub");
