#include "shaders/SolidMaterial.h"

#include "render/EngineServices.h"
#include "graph/NodeClass.h"
#include "shaders/BuiltinPasses.h"
#include "shaders/EngineStubs.h"
#include "shaders/StubLibrary.h"
#include "system/Logger.h"

namespace {

const SlotName LinkName = InternSlotName("");

// The node the library stub's text comes from, or null (logged) without one.
Node* LibraryText(const char* stubName) {
    StubLibrary* library = EngineServices::stubLibrary;
    StubNode* stub = library ? library->Get(stubName) : nullptr;
    return stub ? stub->source.RawSource() : nullptr;
}

}  // namespace

SolidMaterial::SolidMaterial()
    : Node(MaterialType), link(AnyType, this, LinkName, false, false, false, true) {
    // Every solid material shares the one built-in shadow pass.
    if (BuiltinPasses* builtin = EngineServices::builtinPasses)
        material.shadowPass.Connect(&builtin->shadowPass);
    else LOG_WARNING("No built-in passes: the material casts no shadow.");

    // The embedded stubs read the library's text, so an edit there reaches every solid material.
    if (Node* text = LibraryText(EngineStubs::SolidPassVertex)) vertexStub.source.Connect(text);
    if (Node* text = LibraryText(EngineStubs::SolidPassFragment)) fragmentStub.source.Connect(text);

    pass.vertexShader.Connect(&vertexStub);
    pass.fragmentShader.Connect(&fragmentStub);
    pass.renderState.depthTest = true;
    pass.blending.SetDefault(1.0f);  // blending off
    pass.faceMode.SetDefault(0.0f);  // front faces culled
    material.solidPass.Connect(&pass);
    link.Connect(&material);
    ExposeParameters();
}

SolidMaterial::~SolidMaterial() {
    // The exposed slots go with the fragment stub; nothing may list them after.
    ClearSlotLists();
}

void SolidMaterial::HandleMessage(const Message& message) {
    if (message.code == StructureChanged) ExposeParameters();
}

void SolidMaterial::ExposeParameters() {
    // Evaluating may expose a partial list from inside the stub's rebuild: clear after it.
    // Without a library (it is being torn down) there is no text worth analysing.
    if (EngineServices::stubLibrary) fragmentStub.Evaluate();
    ClearSlotLists();
    for (Slot* slot : fragmentStub.inputs) RegisterSlot(slot, true, true, true);
}

REGISTER_NODE_CLASS(SolidMaterial, SolidMaterial, "Solid Material");
