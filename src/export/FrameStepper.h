#pragma once
// Renders every frame of a schedule, in order, and hands each to a writer.
#include "export/FrameSchedule.h"
#include "export/FrameSource.h"
#include "export/FrameWriter.h"
#include "export/ProgressDisplay.h"

// Stops at the first frame that cannot be made or written; the writer is
// finished either way. progress may be null. True when every frame was written
// and the writer finished.
bool StepFrames(const FrameSchedule& schedule, FrameSource& source, FrameWriter& writer,
                ProgressDisplay* progress);
