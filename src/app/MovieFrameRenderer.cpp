/*
 * Forwards each frame to the movie with the render targets given at construction.
 */
#include "app/MovieFrameRenderer.h"

#include "render/RenderTargets.h"
#include "scene/MovieNode.h"

void MovieFrameRenderer::RenderFrame(float timeInBeats) {
    movie.Render(renderTargets, timeInBeats);
}
