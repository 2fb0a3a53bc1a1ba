#include "scene/Drawable.h"

#include <climits>
#include <cmath>

#include "math/Mat4.h"
#include "math/Quat.h"
#include "graph/NodeClass.h"
#include "render/GlobalUniforms.h"
#include "render/GpuMesh.h"
#include "render/RenderState.h"
#include "scene/MeshNode.h"
#include "shaders/Material.h"
#include "shaders/Pass.h"
#include "system/Logger.h"

namespace {

const SlotName MeshName = InternSlotName("Mesh");
const SlotName MaterialName = InternSlotName("Material");
const SlotName ChildrenName = InternSlotName("Children");
const SlotName MoveName = InternSlotName("Move");
const SlotName RotateName = InternSlotName("Rotate");
const SlotName ScaleName = InternSlotName("Scale");
const SlotName InstancesName = InternSlotName("Instances");

const float Pi = 3.14159274f;

// A NaN component counts as not zero.
bool IsZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Truncated toward zero; 0 for a NaN, so that nothing is drawn.
int InstanceCount(float value) {
    const float count = std::trunc(value);
    if (!(count > 0.0f)) return 0;
    return count >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

}  // namespace

Drawable::Drawable()
    : Node(DrawableType),
      mesh(this, MeshName, false, true, true),
      material(this, MaterialName, false, true, true),
      children(this, ChildrenName, true, true, true),
      move(this, MoveName, false, true, true, -100.0f, 100.0f),
      rotate(this, RotateName, false, true, true, -Pi, Pi),
      scale(this, ScaleName, false, true, true, 0.0f, 1.0f),
      instances(this, InstancesName, false, true, true, 0.0f, 1.0f) {
    instances.SetDefault(1.0f);
}

void Drawable::HandleMessage(const Message& message) {
    // The scene and parent drawables learn that what this one draws has changed.
    if (message.code == ConnectionChanged || message.code == ValueChanged)
        Post(nullptr, this, OutputChanged, nullptr);
}

void Drawable::ComposeWorld(GlobalUniforms& local) const {
    const Vec3 offset = move.Value();
    if (!IsZero(offset)) local.gWorld = local.gWorld * Mat4::Translation(offset);
    const Vec3 angles = rotate.Value();
    if (!IsZero(angles)) local.gWorld = local.gWorld * Mat4::FromQuat(Quat::FromEuler(angles.x, angles.y, angles.z));
    const float logScale = scale.Value();
    if (logScale != 0.0f) {
        const float factor = std::exp2(logScale);
        local.gWorld = local.gWorld * Mat4::Scaling(Vec3(factor, factor, factor));
    }
}

void Drawable::Render(const GlobalUniforms& globals, int passIndex, int primitiveType) {
    Material* drawMaterial = material.Get();
    MeshNode* meshNode = mesh.Get();
    if (children.Count() == 0 && (!drawMaterial || !meshNode)) return;
    if (rendering) {
        // Once: the same cycle comes round every frame.
        if (!cycleReported) LOG_ERROR("Drawable \"%s\" is its own child; the cycle is cut here.", name.c_str());
        cycleReported = true;
        return;
    }

    GlobalUniforms local = globals;
    ComposeWorld(local);
    local.gView = local.gCamera * local.gWorld;
    local.gTransformation = local.gProjection * local.gView;
    local.gSkylightTransformation = local.gSkylightProjection * (local.gSkylightCamera * local.gWorld);

    if (drawMaterial && meshNode) {
        meshNode->Evaluate();
        GpuMesh* gpuMesh = meshNode->GetMesh();
        Pass* pass = drawMaterial->GetPass(passIndex);
        // Without a pass for this phase the children are skipped too.
        if (!pass) return;
        pass->Evaluate();
        if (pass->HasProgram() && gpuMesh) {
            pass->Apply(local);
            const int count = InstanceCount(instances.Value());
            if (count > 0) gpuMesh->Draw(pass->attributes, count, primitiveType);
        }
    }

    rendering = true;
    for (size_t i = 0; i < children.Count(); ++i)
        if (Drawable* child = children.GetAt(i)) child->Render(local, passIndex, PrimitiveTriangles);
    rendering = false;
}

REGISTER_NODE_CLASS(Drawable, Drawable, "Drawable");
