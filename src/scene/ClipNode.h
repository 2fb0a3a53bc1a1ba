#pragma once
// A clip places a scene on the movie's timeline: it shows the scene while the
// movie's time lies in [start, start + length), on one of the movie's tracks.
// Before its scene draws it may copy the G-buffer into the secondary buffer and
// clear it; the scene then sees the time since the clip started.
#include "graph/Node.h"
#include "graph/TypedSlot.h"
#include "graph/ValueSlot.h"

class RenderTargets;
class SceneNode;
struct GlobalUniforms;

class ClipNode : public Node {
public:
    ClipNode();

    void HandleMessage(const Message& message) override;

    // start ≤ t < start + length: the start is inside, the end is not.
    bool IsActiveAt(float timeInBeats) const;
    // The track number clamped to the movie's tracks (truncated toward zero).
    int TrackIndex(int trackCount) const;
    void Render(RenderTargets& targets, GlobalUniforms& globals, float localTimeInBeats);

    TypedSlot<SceneType, SceneNode> scene;
    ValueSlot<FloatType> startTime;   // movie time of the start, beats
    ValueSlot<FloatType> clipLength;  // beats
    ValueSlot<FloatType> track;
    ValueSlot<FloatType> clearColorBuffer;  // flags: on from 0.5
    ValueSlot<FloatType> clearDepthBuffer;
    ValueSlot<FloatType> copyToSecondaryBuffer;
};
