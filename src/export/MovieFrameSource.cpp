/*
 * Draws the movie at a beat and converts the RGBA pixels read back, bottom row first, into an
 * RgbImage.
 */
#include "export/MovieFrameSource.h"

#include "app/FrameRenderer.h"
#include "render/OffscreenTarget.h"
#include "system/Logger.h"

bool MovieFrameSource::Render(float timeInBeats, RgbImage& image) {
    renderer.RenderFrame(timeInBeats);
    // Has to follow RenderFrame, whose picture it fetches.
    if (!screen.ReadPixels(rgba)) return false;
    if (!RgbImageFromBottomUpRgba(screen.WidthPx(), screen.HeightPx(), rgba, image)) {
        LOG_ERROR("The read-back of %d x %d pixels has the wrong size", screen.WidthPx(),
                  screen.HeightPx());
        return false;
    }
    return true;
}
