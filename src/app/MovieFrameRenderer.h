#pragma once
// The frame loop's renderer in the player: the production's movie drawn into
// the render targets at the loop's time.
#include "app/FrameRenderer.h"

class MovieNode;
class RenderTargets;

class MovieFrameRenderer : public FrameRenderer {
public:
    MovieFrameRenderer(MovieNode& movie, RenderTargets& renderTargets)
        : movie(movie), renderTargets(renderTargets) {}
    void RenderFrame(float timeInBeats) override;

private:
    MovieNode& movie;
    RenderTargets& renderTargets;
};
