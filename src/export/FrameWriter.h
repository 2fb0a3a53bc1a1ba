#pragma once
// Where exported frames go, one after the other from frame 0: a folder of PNG
// files or a video encoder.
#include <cstdint>

#include "system/RgbImage.h"

class FrameWriter {
public:
    virtual ~FrameWriter() = default;
    // False (logged) when the frame could not be written; the export stops then.
    virtual bool WriteFrame(int64_t frame, const RgbImage& image) = 0;
    // After the last frame; false (logged) when the output is not complete.
    virtual bool Finish() = 0;
};
