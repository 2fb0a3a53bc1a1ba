#pragma once
// The engine's frames, made the way the player makes them: the renderer (the
// production session) draws the frame at a time into the render targets
// whose screen is an off-screen target, and the picture is read back from
// there.
#include <cstdint>
#include <vector>

#include "export/FrameSource.h"

class FrameRenderer;
class OffscreenTarget;

class MovieFrameSource : public FrameSource {
public:
    // Neither is owned; both outlive the source. The renderer draws into screen.
    MovieFrameSource(FrameRenderer& renderer, OffscreenTarget& screen)
        : renderer(renderer), screen(screen) {}

    bool Render(float timeInBeats, RgbImage& image) override;

private:
    FrameRenderer& renderer;
    OffscreenTarget& screen;
    std::vector<uint8_t> rgba;  // the read-back, kept between frames
};
