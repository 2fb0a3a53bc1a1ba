/*
 * Drives StepFrames and StepFrameRange with an in-memory source and writer, so that no renderer or
 * encoder is involved. The source fills each picture with the count of its earlier successful
 * calls, and the writer keeps the first byte beside the frame number, which shows whether each
 * written picture is the one just rendered. Either side can be made to refuse a chosen call. The
 * tests then look at the result, at the frames that got through and at whether the writer was
 * still finished.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "export/FrameStepper.h"
#include "support/LogCapture.h"

namespace {

// Paints each frame with its index and records the times it was asked for.
class RecordingSource : public FrameSource {
public:
    bool Render(float timeInBeats, RgbImage& image) override {
        // The count of earlier successes is compared, not a frame number; the two agree only when
        // stepping starts at frame 0. A refused call records nothing.
        if (static_cast<int>(times.size()) == failAtFrame) return false;
        times.push_back(timeInBeats);
        image.widthPx = 2;
        image.heightPx = 1;
        // Two pixels of three bytes each. The time is already stored, so the size minus 1 is this
        // call's index: 0 on the first call.
        image.pixels.assign(6, static_cast<uint8_t>(times.size() - 1));
        return true;
    }
    std::vector<float> times;
    int failAtFrame = -1;
};

class RecordingWriter : public FrameWriter {
public:
    bool WriteFrame(int64_t frame, const RgbImage& image) override {
        if (static_cast<int>(frames.size()) == failAtFrame) return false;
        frames.push_back(frame);
        // Copied at once, because the caller may fill the same image again for the next frame.
        firstBytes.push_back(image.pixels[0]);
        return true;
    }
    bool Finish() override {
        ++finishCalls;
        return finishResult;
    }
    std::vector<int64_t> frames;
    std::vector<uint8_t> firstBytes;
    // No size equals -1, so by default no call is refused.
    int failAtFrame = -1;
    int finishCalls = 0;
    bool finishResult = true;
};

TEST(FrameStepper, RendersEveryFrameAtItsTimeInOrder) {
    FrameSchedule schedule(4, 120.0f, 2.0f);  // half a beat per frame, 0 to 2 beats
    RecordingSource source;
    RecordingWriter writer;
    EXPECT_TRUE(StepFrames(schedule, source, writer, nullptr));
    EXPECT_EQ(source.times, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f, 2.0f}));
    EXPECT_EQ(writer.frames, (std::vector<int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(writer.firstBytes, (std::vector<uint8_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(writer.finishCalls, 1);
}

TEST(FrameStepper, StopsAtAFrameThatCannotBeRenderedAndStillFinishes) {
    FrameSchedule schedule(4, 120.0f, 2.0f);
    RecordingSource source;
    // Frames 0 and 1 pass and the third call fails. Frame 2 lies at 2 / 4 s, which at 2 beats per
    // second is the beat 1 in the message.
    source.failAtFrame = 2;
    RecordingWriter writer;
    LogCapture log;
    EXPECT_FALSE(StepFrames(schedule, source, writer, nullptr));
    EXPECT_EQ(writer.frames, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(writer.finishCalls, 1);
    EXPECT_TRUE(log.Contains("Cannot render frame 2 at beat 1"));
}

TEST(FrameStepper, StopsAtAFrameThatCannotBeWritten) {
    FrameSchedule schedule(4, 120.0f, 2.0f);
    RecordingSource source;
    RecordingWriter writer;
    writer.failAtFrame = 1;
    EXPECT_FALSE(StepFrames(schedule, source, writer, nullptr));
    // Frame 1 was rendered before its write was refused, hence two times; a third would mean that
    // stepping went on.
    EXPECT_EQ(source.times.size(), 2u);
    EXPECT_EQ(writer.finishCalls, 1);
}

TEST(FrameStepper, AWriterThatCannotFinishFailsTheExport) {
    // Length 0 still has its one frame at beat 0, so rendering and writing succeed and only Finish
    // can make the result false.
    FrameSchedule schedule(4, 120.0f, 0.0f);
    RecordingSource source;
    RecordingWriter writer;
    writer.finishResult = false;
    EXPECT_FALSE(StepFrames(schedule, source, writer, nullptr));
    EXPECT_EQ(writer.frames.size(), 1u);
}

// Frames keep their numbers in the whole movie, and their times.
TEST(FrameStepper, ARangeRendersOnlyItsFramesUnderTheirOwnNumbers) {
    FrameSchedule schedule(4, 120.0f, 4.0f);
    RecordingSource source;
    RecordingWriter writer;
    // Frame i is at beat i / 2: beat 1 is frame 2, and beat 2.5 is frame 5, which the exclusive
    // end leaves out.
    SteppedFrames stepped =
        StepFrameRange(schedule, schedule.Range(1.0f, 2.5f), source, writer, nullptr);
    EXPECT_TRUE(stepped.complete);
    EXPECT_FALSE(stepped.stopped);
    EXPECT_EQ(stepped.framesDone, 3);
    EXPECT_EQ(source.times, (std::vector<float>{1.0f, 1.5f, 2.0f}));
    EXPECT_EQ(writer.frames, (std::vector<int64_t>{2, 3, 4}));
}

// A stop asked for while frame 2 renders lets it finish and be written.
TEST(FrameStepper, AStopEndsAfterTheFrameInProgressAndFinishesTheWriter) {
    FrameSchedule schedule(4, 120.0f, 4.0f);
    RecordingSource source;
    RecordingWriter writer;
    // The whole movie has 9 frames. The condition turns true once the third time is recorded, and
    // the result then separates a writer that closed well (finished) from a movie that was not
    // exported in full (complete).
    SteppedFrames stepped = StepFrameRange(schedule, schedule.AllFrames(), source, writer, nullptr,
                                           [&] { return source.times.size() >= 3; });
    EXPECT_TRUE(stepped.stopped);
    EXPECT_TRUE(stepped.finished);
    EXPECT_FALSE(stepped.complete);
    EXPECT_EQ(stepped.framesDone, 3);
    EXPECT_EQ(writer.frames, (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(writer.finishCalls, 1);
}

TEST(FrameStepper, ReportsProgressUpToTheLastFrame) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    double nowSeconds = 0.0;
    {
        // The inner scope destroys the display before its stream is closed. The clock stands still
        // at 0, so no interval passes between updates.
        ProgressDisplay progress(5, out, false, [&nowSeconds] { return nowSeconds; });
        FrameSchedule schedule(4, 120.0f, 2.0f);
        RecordingSource source;
        RecordingWriter writer;
        EXPECT_TRUE(StepFrames(schedule, source, writer, &progress));
    }
    // Closing brings buffer and size up to date; the memory stays the caller's to free.
    std::fclose(out);
    // Searching backwards from position 0 can only match there, so this asks whether the text
    // starts with the final line.
    EXPECT_EQ(std::string(buffer, size).rfind("frame 5/5 (100.0%)", 0), 0u);
    std::free(buffer);
}

}  // namespace
