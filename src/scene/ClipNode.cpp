#include "scene/ClipNode.h"

#include <cmath>

#include "render/EngineServices.h"
#include "graph/NodeClass.h"
#include "render/GlobalUniforms.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTargets.h"
#include "scene/SceneNode.h"

namespace {

const SlotName SceneName = InternSlotName("scene");
const SlotName StartTimeName = InternSlotName("Start time");
const SlotName ClipLengthName = InternSlotName("Clip Length");
const SlotName TrackName = InternSlotName("Track");
const SlotName ClearColorBufferName = InternSlotName("Clear color buffer");
const SlotName ClearDepthBufferName = InternSlotName("Clear depth buffer");
const SlotName CopyToSecondaryBufferName = InternSlotName("Copy to secondary buffer");

bool IsOn(const ValueSlot<FloatType>& flag) { return flag.Value() >= 0.5f; }

}  // namespace

ClipNode::ClipNode()
    : Node(ClipType),
      scene(this, SceneName, false, true, true),
      startTime(this, StartTimeName, false, true, true, 0.0f, 1.0f),
      clipLength(this, ClipLengthName, false, true, true, 0.0f, 1.0f),
      track(this, TrackName, false, true, true, 0.0f, 1.0f),
      clearColorBuffer(this, ClearColorBufferName, false, true, true, 0.0f, 1.0f),
      clearDepthBuffer(this, ClearDepthBufferName, false, true, true, 0.0f, 1.0f),
      copyToSecondaryBuffer(this, CopyToSecondaryBufferName, false, true, true, 0.0f, 1.0f) {}

void ClipNode::HandleMessage(const Message& message) {
    switch (message.code) {
        case ConnectionChanged:
            // Connecting a value node changes the value as much as writing it does:
            // the movie must re-sort its tracks either way.
            if (message.slot != &scene) NotifyDependents(ValueChanged);
            break;
        case ValueChanged: NotifyDependents(ValueChanged); break;
        case SceneTimeChanged: NotifyDependents(SceneTimeChanged); break;
        default: break;
    }
}

bool ClipNode::IsActiveAt(float timeInBeats) const {
    const float start = startTime.Value();
    return start <= timeInBeats && start + clipLength.Value() > timeInBeats;
}

int ClipNode::TrackIndex(int trackCount) const {
    const float number = std::trunc(track.Value());
    // Compared as floats: out-of-range values go to the nearest end track, a NaN to the first.
    if (!(number > 0.0f)) return 0;
    if (number >= static_cast<float>(trackCount)) return trackCount - 1;
    return static_cast<int>(number);
}

void ClipNode::Render(RenderTargets& targets, GlobalUniforms& globals, float localTimeInBeats) {
    OpenGLAPI* openGL = EngineServices::openGL;
    if (IsOn(copyToSecondaryBuffer)) {
        // The screen size once any clip has rendered, 0 before.
        const int width = static_cast<int>(globals.gRenderTargetSize.x);
        const int height = static_cast<int>(globals.gRenderTargetSize.y);
        openGL->BlitFrameBuffer(targets.gBufferFrameBuffer, targets.secondaryFrameBuffer, 0, 0,
                                width, height, 0, 0, width, height);
        // The cache follows the blit's separate read and draw bindings, so the
        // G-buffer bind below would reach OpenGL by itself; the secondary buffer
        // is bound first only to keep the clip's established order of calls.
        openGL->BindFrameBuffer(targets.secondaryFrameBuffer);
        openGL->BindFrameBuffer(targets.gBufferFrameBuffer);
    }
    const bool clearColor = IsOn(clearColorBuffer);
    const bool clearDepth = IsOn(clearDepthBuffer);
    targets.BindGBuffer(globals);
    openGL->Clear(clearColor, clearDepth, 0);

    SceneNode* shownScene = scene.Get();
    if (!shownScene) return;
    shownScene->SetSceneTime(localTimeInBeats);
    shownScene->Render(targets, globals);
}

REGISTER_NODE_CLASS(ClipNode, ClipNode, "Clip");
