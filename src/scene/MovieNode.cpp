#include "scene/MovieNode.h"

#include "render/EngineServices.h"
#include "render/FrameProfiler.h"
#include "graph/NodeClass.h"
#include "shaders/BuiltinPasses.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTargets.h"
#include "scene/ClipNode.h"
#include "scene/SceneNode.h"
#include "scene/SpanNames.h"

namespace {

const SlotName ClipsName = InternSlotName("clips");

}  // namespace

MovieNode::MovieNode() : Node(MovieType), clips(this, ClipsName, true, true, true) {}

void MovieNode::HandleMessage(const Message& message) {
    switch (message.code) {
        case ConnectionChanged:
        case ValueChanged:
            if (message.slot != &clips) break;
            // Many clips may change in one go (a load): sort them once, when next read.
            tracks.MarkStale();
            ForEachObserver([](NodeObserver& observer) { observer.OnOutputChanged(); });
            break;
        case SceneTimeChanged: {
            if (!message.sender || message.sender->type != ClipType) break;
            auto* clip = static_cast<ClipNode*>(message.sender);
            SceneNode* scene = clip->scene.Get();
            if (!scene) break;
            // The scene's time converted to movie time.
            const float movieTime = scene->GetSceneTime() + clip->startTime.Value();
            ForEachObserver(
                [movieTime](NodeObserver& observer) { observer.OnTimeChanged(movieTime); });
            break;
        }
        default: break;
    }
}

float MovieNode::GetLength() const {
    float length = 0.0f;
    for (const auto& list : tracks)
        for (ClipNode* clip : list) {
            const float end = clip->startTime.Value() + clip->clipLength.Value();
            if (end > length) length = end;
        }
    return length;
}

void MovieNode::Render(RenderTargets& targets, float timeInBeats) {
    bool rendered = false;
    for (size_t track = 0; track < tracks.size(); ++track) {
        // By index and read anew each step: a clip's render may change clip
        // values, and the tracks follow them at once.
        for (size_t i = tracks.FirstUnfinished(track, timeInBeats); i < tracks[track].size(); ++i) {
            ClipNode* clip = tracks[track][i];
            const float start = clip->startTime.Value();
            if (clip->IsActiveAt(timeInBeats)) {
                ProfileSpan span(SpanKey{clip, nullptr, static_cast<int>(track)}, [clip, track] {
                    return ClipSpanName(*clip, static_cast<int>(track));
                });
                clip->Render(targets, globals, timeInBeats - start);
                rendered = true;
                break;
            }
            // The later clips of the track start later still.
            if (start > timeInBeats) break;
        }
    }

    if (rendered) {
        // Without the service (a program that makes none) the G-buffer is left as drawn.
        if (EngineServices::builtinPasses)
            EngineServices::builtinPasses->PostProcess(targets, globals);
        return;
    }
    targets.BindScreen(globals);
    EngineServices::openGL->Clear(true, true, 0);
}

REGISTER_NODE_CLASS(MovieNode, MovieNode, "Movie");
