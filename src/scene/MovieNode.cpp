#include "scene/MovieNode.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "render/EngineServices.h"
#include "graph/NodeClass.h"
#include "shaders/BuiltinPasses.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTargets.h"
#include "scene/ClipNode.h"
#include "scene/SceneNode.h"

namespace {

const SlotName ClipsName = InternSlotName("clips");

}  // namespace

MovieNode::MovieNode() : Node(MovieType), clips(this, ClipsName, true, true, true) {}

void MovieNode::HandleMessage(const Message& message) {
    switch (message.code) {
        case ConnectionChanged:
        case ValueChanged:
            if (message.slot != &clips) break;
            RebuildTracks();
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

void MovieNode::RebuildTracks() {
    for (auto& list : tracks) list.clear();
    for (size_t i = 0; i < clips.Count(); ++i)
        if (ClipNode* clip = clips.GetAt(i)) tracks[clip->TrackIndex(TrackCount)].push_back(clip);

    // Each start is read once; a NaN start sorts last instead of breaking the order.
    std::vector<std::pair<float, ClipNode*>> byStart;
    for (auto& list : tracks) {
        byStart.clear();
        for (ClipNode* clip : list) byStart.emplace_back(clip->startTime.Value(), clip);
        std::sort(byStart.begin(), byStart.end(), [](const auto& a, const auto& b) {
            return std::isnan(b.first) ? !std::isnan(a.first) : a.first < b.first;
        });
        for (size_t i = 0; i < list.size(); ++i) list[i] = byStart[i].second;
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
    for (const auto& list : tracks) {
        // By index: a clip's render may rebuild the tracks through its values' messages.
        for (size_t i = 0; i < list.size(); ++i) {
            ClipNode* clip = list[i];
            const float start = clip->startTime.Value();
            if (clip->IsActiveAt(timeInBeats)) {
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
