#include "export/MovieFrameSource.h"

#include "animation/TimeListeners.h"
#include "render/OffscreenTarget.h"
#include "scene/MovieNode.h"
#include "system/Logger.h"

bool MovieFrameSource::Render(float timeInBeats, RgbImage& image) {
    // Listeners first, so every time-driven node holds this frame's time
    // before the movie pulls its values.
    TimeListeners::CallAll(timeInBeats);
    movie.Render(targets, timeInBeats);
    if (!screen.ReadPixels(rgba)) return false;
    if (!RgbImageFromBottomUpRgba(screen.WidthPx(), screen.HeightPx(), rgba, image)) {
        LOG_ERROR("The read-back of %d x %d pixels has the wrong size", screen.WidthPx(),
                  screen.HeightPx());
        return false;
    }
    return true;
}
