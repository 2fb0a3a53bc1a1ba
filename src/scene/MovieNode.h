#pragma once
// The timeline of a production: clips on eight tracks. Each frame the movie
// renders, track by track, the one clip active at the frame's time, then
// composes the picture on the window with the built-in post-processing; with
// no active clip the frame is black. It owns the global-uniform record that
// every clip, scene, drawable and pass of the movie shares.
#include "graph/Node.h"
#include "graph/TypedSlot.h"
#include "render/GlobalUniforms.h"
#include "scene/ClipTracks.h"

class ClipNode;
class RenderTargets;

class MovieNode : public Node {
public:
    static constexpr int TrackCount = ClipTracks::Count;

    MovieNode();

    void HandleMessage(const Message& message) override;

    // Sorts the clips into their tracks now, each track by ascending start time;
    // otherwise that happens when the tracks are next read after a change.
    void RebuildTracks() { tracks.Rebuild(); }
    // The latest clip end in beats, at least 0.
    float GetLength() const;
    // Draws the whole frame for the movie time t, ending on the window's framebuffer.
    void Render(RenderTargets& targets, float timeInBeats);

    // Before the slot: it posts while the movie is being built.
    ClipTracks tracks{clips};  // reads the slot only once it is built
    GlobalUniforms globals;    // kept from frame to frame

    TypedSlot<ClipType, ClipNode> clips;
};
