/*
 * Picks the pass behind one of two slots by render phase, and posts OutputChanged when a
 * connection changes.
 */
#include "shaders/Material.h"

#include "graph/MessageQueue.h"
#include "graph/NodeClass.h"

namespace {

const SlotName SolidPassName = InternSlotName("Solid Pass");
const SlotName ShadowPassName = InternSlotName("Shadow Pass");

}  // namespace

Material::Material()
    : Node(MaterialType),
      solidPass(this, SolidPassName, false, true, true),
      shadowPass(this, ShadowPassName, false, true, true) {}

void Material::HandleMessage(const Message& message) {
    // Other messages, such as a value changing in a connected pass, stop here; the material posts
    // nothing for them.
    if (message.code == ConnectionChanged) Post(nullptr, this, OutputChanged, nullptr);
}

Pass* Material::GetPass(int phase) const {
    switch (phase) {
        case ShadowPhase: return shadowPass.Get();
        case SolidPhase: return solidPass.Get();
        default: return nullptr;
    }
}

REGISTER_NODE_CLASS(Material, Material, "Material");
