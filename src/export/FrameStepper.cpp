#include "export/FrameStepper.h"

#include "system/Logger.h"

bool StepFrames(const FrameSchedule& schedule, FrameSource& source, FrameWriter& writer,
                ProgressDisplay* progress) {
    RgbImage image;  // reused: a frame allocates nothing once the first one is made
    bool complete = true;
    for (int64_t frame = 0; frame < schedule.FrameCount(); ++frame) {
        float timeInBeats = schedule.TimeInBeats(frame);
        if (!source.Render(timeInBeats, image)) {
            LOG_ERROR("Cannot render frame %lld at beat %g", static_cast<long long>(frame),
                      timeInBeats);
            complete = false;
            break;
        }
        if (!writer.WriteFrame(frame, image)) {
            complete = false;
            break;
        }
        if (progress) progress->Update(frame + 1);
    }
    if (progress) progress->Finish();
    // Finished even after a failure, so an encoder is not left waiting for input.
    bool finished = writer.Finish();
    return complete && finished;
}
