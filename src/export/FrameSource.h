#pragma once
// Makes the picture of one frame at a time in beats. The export's frame
// stepping asks it for frames in order; the engine's source renders the movie.
#include "system/RgbImage.h"

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // False (logged) when the frame could not be made.
    virtual bool Render(float timeInBeats, RgbImage& image) = 0;
};
