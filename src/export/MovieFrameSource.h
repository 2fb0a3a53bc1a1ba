#pragma once
// The engine's frames, made the way the player makes them: the time listeners
// get the time, the movie renders at it (post-processing included) into the
// render targets whose screen is an off-screen target, and the picture is read
// back from there.
#include <cstdint>
#include <vector>

#include "export/FrameSource.h"

class MovieNode;
class RenderTargets;
class OffscreenTarget;

class MovieFrameSource : public FrameSource {
public:
    // None is owned; all outlive the source. targets' screen is screen's framebuffer.
    MovieFrameSource(MovieNode& movie, RenderTargets& targets, OffscreenTarget& screen)
        : movie(movie), targets(targets), screen(screen) {}

    bool Render(float timeInBeats, RgbImage& image) override;

private:
    MovieNode& movie;
    RenderTargets& targets;
    OffscreenTarget& screen;
    std::vector<uint8_t> rgba;  // the read-back, kept between frames
};
