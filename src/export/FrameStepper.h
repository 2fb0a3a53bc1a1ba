#pragma once
// Renders the frames of a schedule, in order, and hands each to a writer.
#include <cstdint>
#include <functional>

#include "export/FrameSchedule.h"
#include "export/FrameSource.h"
#include "export/FrameWriter.h"
#include "export/ProgressDisplay.h"

// How a stepping ended.
struct SteppedFrames {
    int64_t framesDone = 0;  // handed to the writer, from the range's first frame on
    bool stopped = false;    // ended early because a stop was asked for
    bool finished = false;   // the writer finished: what it was given is complete
    bool complete = false;   // every frame of the range written and the writer finished
};

// Steps through range, asking stopRequested (when given) before each frame: a
// stop ends the stepping after the frame in progress. Stops at the first frame
// that cannot be made or written; the writer is finished either way, so what
// was written stays usable. progress (may be null) counts the range's frames.
SteppedFrames StepFrameRange(const FrameSchedule& schedule, FrameRange range, FrameSource& source,
                             FrameWriter& writer, ProgressDisplay* progress,
                             const std::function<bool()>& stopRequested = {});

// Every frame of the schedule; true when every frame was written and the
// writer finished.
bool StepFrames(const FrameSchedule& schedule, FrameSource& source, FrameWriter& writer,
                ProgressDisplay* progress);
