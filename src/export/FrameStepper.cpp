/*
 * Drives an export: for each frame it asks the schedule for the beat, the source for the picture
 * and the writer to store it. A stop request, a failed render or a failed write leaves the loop
 * early, but each path still reaches the writer's Finish, even for an empty range.
 */
#include "export/FrameStepper.h"

#include "system/Logger.h"

SteppedFrames StepFrameRange(const FrameSchedule& schedule, FrameRange range, FrameSource& source,
                             FrameWriter& writer, ProgressDisplay* progress,
                             const std::function<bool()>& stopRequested) {
    RgbImage image;  // reused: a frame allocates nothing once the first one is made
    SteppedFrames stepped;
    bool failed = false;
    for (int64_t frame = range.first; frame < range.end; ++frame) {
        if (stopRequested && stopRequested()) {
            stepped.stopped = true;
            break;
        }
        float timeInBeats = schedule.TimeInBeats(frame);
        if (!source.Render(timeInBeats, image)) {
            LOG_ERROR("Cannot render frame %lld at beat %g", static_cast<long long>(frame),
                      timeInBeats);
            failed = true;
            break;
        }
        if (!writer.WriteFrame(frame, image)) {
            failed = true;
            break;
        }
        // Counted from the start of the range, and only after a successful write: a range from 120
        // whose frame 150 fails reports 30.
        ++stepped.framesDone;
        if (progress) progress->Update(stepped.framesDone);
    }
    if (progress) progress->Finish();
    // Finished even after a failure, so an encoder is not left waiting for input.
    stepped.finished = writer.Finish();
    // A stopped export can be finished without being complete.
    stepped.complete = !failed && !stepped.stopped && stepped.finished;
    return stepped;
}

bool StepFrames(const FrameSchedule& schedule, FrameSource& source, FrameWriter& writer,
                ProgressDisplay* progress) {
    return StepFrameRange(schedule, schedule.AllFrames(), source, writer, progress).complete;
}
