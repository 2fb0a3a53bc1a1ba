/*
 * Renders a scene in two passes over one shared GlobalUniforms record and keeps the scene's time
 * in step with its time nodes. Render fills the record with the sky-light's matrices, draws the
 * drawables into the shadow map, then lets the camera overwrite its part and draws them again into
 * the G-buffer. Time takes a longer path: SetSceneTime evaluates the scene, so that Operate has
 * connected the time nodes, and writes to those nodes; sceneTime itself changes when their message
 * comes back to HandleMessage.
 */
#include "scene/SceneNode.h"

#include <optional>

#include "animation/CameraNode.h"
#include "math/Mat4.h"
#include "animation/SceneTimeNode.h"
#include "render/EngineServices.h"
#include "render/FrameProfiler.h"
#include "graph/NodeClass.h"
#include "render/GlobalUniforms.h"
#include "render/OpenGLAPI.h"
#include "render/RenderState.h"
#include "render/RenderTargets.h"
#include "scene/Drawable.h"
#include "shaders/GlobalUniformTable.h"
#include "shaders/Material.h"
#include "shaders/Pass.h"

namespace {

const SlotName DrawablesName = InternSlotName("Drawables");
const SlotName CameraName = InternSlotName("Camera");
const SlotName ShadowMapSizeName = InternSlotName("Shadow map size");
const SlotName SkylightDirectionName = InternSlotName("Skylight direction");
const SlotName SkylightColorName = InternSlotName("Skylight color");
const SlotName AmbientFactorName = InternSlotName("Ambient factor");
const SlotName ShadowSpreadName = InternSlotName("Shadow spread");
const SlotName SampleSpreadName = InternSlotName("Sample spread");
const SlotName TimeSlotName = InternSlotName("");

// Exactly the "Scene Time" class: nodes derived from it are not scene clocks.
bool IsSceneTimeNode(Node* node) { return node && typeid(*node) == typeid(SceneTimeNode); }

}  // namespace

SceneNode::SceneNode()
    : Node(SceneType),
      drawables(this, DrawablesName, true, true, true),
      camera(this, CameraName, false, true, true),
      shadowMapSize(this, ShadowMapSizeName, false, true, true, 0.0f, 100.0f),
      skylightDirection(this, SkylightDirectionName, false, true, true, 0.0f, 1.0f),
      skylightColor(this, SkylightColorName, false, true, true, 0.0f, 1.0f),
      ambientFactor(this, AmbientFactorName, false, true, true, 0.0f, 1.0f),
      shadowSpread(this, ShadowSpreadName, false, true, true, 0.0f, 30.0f),
      sampleSpread(this, SampleSpreadName, false, true, true, 0.0f, 20.0f),
      timeSlot(FloatType, this, TimeSlotName, true, false, false, false) {
    shadowSpread.SetDefault(10.0f);
    sampleSpread.SetDefault(5.0f);
    // Half extents: the default box is 60 by 60 units across and 100 deep.
    shadowMapSize.SetDefault(Vec3(30, 30, 50));
    skylightDirection.SetDefault(Vec3(0.5f, 0.5f, 0.5f));
    skylightColor.SetDefault(Vec3(1, 1, 1));
    ambientFactor.SetDefault(0.2f);
}

void SceneNode::Operate() {
    timeNodes.clear();
    // Start from an empty slot, or nodes the scene no longer reaches would stay connected and
    // still be written.
    timeSlot.DisconnectAll(false);
    CollectNodes(this, CollectMode::Listed, timeNodes);
    // This filter is what makes the static_casts to SceneTimeNode in HandleMessage and
    // SetSceneTime valid.
    for (Node* node : timeNodes)
        if (IsSceneTimeNode(node)) timeSlot.Connect(node);
}

void SceneNode::HandleMessage(const Message& message) {
    switch (message.code) {
        case ConnectionChanged:
        case ValueChanged: Post(this, this, OutputChanged, nullptr); break;
        case StructureChanged:
            // Our own Operate connecting timeSlot changes nothing upstream.
            if (message.slot != &timeSlot) operated = false;
            break;
        case SceneTimeChanged: {
            auto* sender = dynamic_cast<ValueNode<FloatType>*>(message.sender);
            if (!sender) break;
            sceneTime = *sender->GetValue();
            // One node's new time is copied to the others. Each copy posts and re-enters this
            // case, and the exchange ends because setting an equal value posts nothing: with A and
            // B at 0, setting A to 4 sets B to 4, whose message finds A already at 4.
            for (Node* node : timeSlot.RawSources())
                if (node != message.sender) static_cast<SceneTimeNode*>(node)->SetValue(sceneTime);
            NotifyDependents(SceneTimeChanged);
            break;
        }
        default: break;
    }
}

void SceneNode::SetSceneTime(float timeInBeats) {
    // Connects the time nodes first if the structure has changed. With none connected the loop
    // writes nothing and sceneTime keeps its old value.
    Evaluate();
    // SetValue posts only when the time really changes.
    // By index: the posts are delivered at once, and a handler may evaluate the scene again.
    for (size_t i = 0; i < timeSlot.Count(); ++i)
        static_cast<SceneTimeNode*>(timeSlot.RawSources()[i])->SetValue(timeInBeats);
}

void SceneNode::Render(RenderTargets& targets, GlobalUniforms& globals) {
    CameraNode* sceneCamera = camera.Get();
    // Without a camera nothing is bound, cleared or written to globals.
    if (!sceneCamera) return;
    OpenGLAPI* openGL = EngineServices::openGL;

    // Optional, so that the span can be ended before the G-buffer pass starts.
    std::optional<ProfileSpan> shadowSpan(std::in_place, "shadow map");
    // Filled only while some program may read it; the depth is always needed.
    targets.DrawShadowColor(Pass::AnyMaySample(GlobalSkylightColorTexture));
    targets.BindShadowMap(globals);
    openGL->Clear(true, true, ShadowClearColor);

    // The shadow box is centred on the point the camera looks at.
    const Vec3 halfSize = shadowMapSize.Value();
    const Vec3 direction = skylightDirection.Value();
    // The eye sits one unit from the origin, against the light's direction. The depth range runs
    // from -halfSize.z to halfSize.z, so geometry behind the eye still falls inside the box.
    const Mat4 look = Mat4::LookAt(-Normalize(direction), Vec3(0, 0, 0), Vec3(0, 1, 0));
    const Mat4 view = look * Mat4::Translation(-sceneCamera->target.Value());
    const Mat4 projection =
        Mat4::Ortho(-halfSize.x, -halfSize.y, halfSize.x, halfSize.y, -halfSize.z, halfSize.z);
    // The light's matrices go in twice: as the camera pair for the shadow pass, and as the
    // sky-light pair, from which Drawable::Render still computes gSkylightTransformation in the
    // solid pass.
    globals.gCamera = view;
    globals.gProjection = projection;
    // Top-level drawables take this as their parent's world matrix.
    globals.gWorld = Mat4::Identity();
    globals.gSkylightProjection = projection;
    globals.gSkylightCamera = view;

    globals.gSkylightDirection = direction;
    globals.gSkylightColor = skylightColor.Value();
    globals.gSkylightAmbient = ambientFactor.Value();
    globals.gSkylightSpread = shadowSpread.Value();
    globals.gSkylightSampleSpread = sampleSpread.Value();
    RenderDrawables(globals, ShadowPhase);
    shadowSpan.reset();

    targets.BindGBuffer(globals);
    // After BindGBuffer: the camera's aspect comes from the G-buffer's size.
    sceneCamera->SetUniforms(globals);
    globals.gSkylightTexture = targets.shadowDepth;
    globals.gSkylightColorTexture = targets.shadowColor;
    RenderDrawables(globals, SolidPhase);
}

// Drawable::Render works on a copy of globals, so one drawable's transform never reaches the next.
void SceneNode::RenderDrawables(const GlobalUniforms& globals, int passIndex) {
    for (size_t i = 0; i < drawables.Count(); ++i)
        if (Drawable* drawable = drawables.GetAt(i))
            drawable->Render(globals, passIndex, PrimitiveTriangles);
}

REGISTER_NODE_CLASS(SceneNode, SceneNode, "Scene");
