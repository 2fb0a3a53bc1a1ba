#include "scene/Drawable.h"

#include <climits>
#include <cmath>
#include <vector>

#include "math/Mat4.h"
#include "math/Quat.h"
#include "graph/NodeClass.h"
#include "render/FrameProfiler.h"
#include "render/GlobalUniforms.h"
#include "render/GpuMesh.h"
#include "render/RenderState.h"
#include "scene/MeshNode.h"
#include "scene/SpanNames.h"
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

// A drawable whose children are being drawn, with the world matrix they inherit.
struct PathEntry {
    Drawable* drawable;
    Mat4 world;
    size_t nextChild;
};

// The walk's stack, kept from call to call: a scene draws each of its drawables
// twice a frame and need not allocate a stack for each. Should a walk ever
// start inside another, the inner one takes a stack of its own.
class PathStack {
public:
    PathStack() : owner(!inUse) {
        inUse = true;
        Entries().clear();
    }
    ~PathStack() {
        if (owner) inUse = false;
    }
    PathStack(const PathStack&) = delete;
    PathStack& operator=(const PathStack&) = delete;

    std::vector<PathEntry>& Entries() { return owner ? kept : own; }

private:
    static inline std::vector<PathEntry> kept;
    static inline bool inUse = false;
    const bool owner;
    std::vector<PathEntry> own;
};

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
    if (!IsZero(angles))
        local.gWorld = local.gWorld * Mat4::FromQuat(Quat::FromEuler(angles.x, angles.y, angles.z));
    const float logScale = scale.Value();
    if (logScale != 0.0f) {
        const float factor = std::exp2(logScale);
        local.gWorld = local.gWorld * Mat4::Scaling(Vec3(factor, factor, factor));
    }
}

void Drawable::Render(const GlobalUniforms& globals, int passIndex, PrimitiveType primitiveType) {
    // Documents may chain drawables far deeper than the call stack reaches, so
    // the tree is walked with a stack of our own. Each entry keeps only the
    // world matrix its children inherit; one working record carries the rest.
    PathStack stack;
    std::vector<PathEntry>& path = stack.Entries();  // outermost first
    GlobalUniforms local = globals;
    Drawable* visit = this;
    Mat4 parentWorld = globals.gWorld;
    PrimitiveType visitPrimitive =
        primitiveType;  // the caller's for this one, triangles for the children
    for (;;) {
        if (visit) {
            Drawable& drawable = *visit;
            visit = nullptr;
            Material* drawMaterial = drawable.material.Get();
            MeshNode* meshNode = drawable.mesh.Get();
            bool descend = drawable.children.Count() != 0 || (drawMaterial && meshNode);
            if (descend && drawable.rendering) {
                // Once: the same cycle comes round every frame.
                if (!drawable.cycleReported)
                    LOG_ERROR("Drawable \"%s\" is its own child; the cycle is cut here.",
                              drawable.name.c_str());
                drawable.cycleReported = true;
                descend = false;
            }
            if (descend) {
                local.gWorld = parentWorld;
                drawable.ComposeWorld(local);
                local.gView = local.gCamera * local.gWorld;
                local.gTransformation = local.gProjection * local.gView;
                local.gSkylightTransformation =
                    local.gSkylightProjection * (local.gSkylightCamera * local.gWorld);
            }
            if (descend && drawMaterial && meshNode) {
                meshNode->Evaluate();
                GpuMesh* gpuMesh = meshNode->GetMesh();
                Pass* pass = drawMaterial->GetPass(passIndex);
                // Without a pass for this phase the children are skipped too.
                if (!pass) {
                    descend = false;
                } else {
                    pass->Evaluate();
                    if (pass->HasProgram() && gpuMesh) {
                        ProfileSpan span(SpanKey{&drawable, pass, 0}, [&drawable, pass] {
                            return DrawSpanName(drawable, *pass);
                        });
                        pass->Apply(local);
                        const int count = InstanceCount(drawable.instances.Value());
                        if (count > 0) gpuMesh->Draw(pass->attributes, count, visitPrimitive);
                    }
                }
            }
            if (descend) {
                drawable.rendering = true;
                path.push_back({&drawable, local.gWorld, 0});
            }
        }
        if (path.empty()) break;
        PathEntry& top = path.back();
        if (top.nextChild < top.drawable->children.Count()) {
            visit = top.drawable->children.GetAt(top.nextChild++);
            parentWorld = top.world;
            visitPrimitive = PrimitiveTriangles;
            continue;
        }
        top.drawable->rendering = false;
        path.pop_back();
    }
}

REGISTER_NODE_CLASS(Drawable, Drawable, "Drawable");
