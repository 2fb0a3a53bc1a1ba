#pragma once
// What the frame loop draws at a time in beats: the production session's
// frame in the player, a recording stand-in in tests.
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    virtual void RenderFrame(float timeInBeats) = 0;
};
