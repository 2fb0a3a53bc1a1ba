/*
 * Drives the frame loop with a scripted window, clock and renderer and checks why it ends, how
 * many frames it renders and in which order it calls its collaborators. The three fakes append to
 * one journal owned by the fixture, so calls to different objects can be compared as a single
 * sequence. A test first sets the window's script, then calls Run, which builds the clock and
 * renderer and returns the loop's result, and finally reads the journal. Queries of the running
 * state leave no entry.
 */
#include "app/FrameLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// std::to_string keeps six decimals, and expected entries pass through here too, so times are
// compared as equal text such as "render 0.500000".
std::string At(const char* what, float timeInBeats) {
    return std::string(what) + " " + std::to_string(timeInBeats);
}

// Frames are counted by presents; Escape and close can be scripted per frame.
class FakeWindow : public PlatformWindow {
public:
    explicit FakeWindow(Journal& journal) : journal(journal) {}
    void PumpMessage() override {
        journal.push_back("pump");
        // Closing happens inside the pump, yet the loop must finish this frame, because it asks
        // IsRunning only before the next one.
        if (frame == closeOnFrame) running = false;
        if (frame == signalOnFrame) signalled = true;
    }
    bool TakeEscape() override {
        journal.push_back("escape?");
        return frame == escapeOnFrame;
    }
    // A signal also stops the window, so SignalReceived is what tells the two endings apart.
    bool IsRunning() const override { return running && !signalled; }
    bool SignalReceived() const override { return signalled; }
    void Present() override {
        journal.push_back("present");
        ++frame;
    }

    // Frames count from 0, so -1 matches none and the event never happens.
    int escapeOnFrame = -1;
    int closeOnFrame = -1;
    int signalOnFrame = -1;  // a termination signal arrives during this frame
    bool running = true;
    bool signalled = false;

private:
    Journal& journal;
    int frame = 0;
};

// Answers the scripted readings in turn, then repeats the last one.
class FakeClock : public Clock {
public:
    FakeClock(Journal& journal, std::vector<uint32_t> readingsMs)
        : journal(journal), readingsMs(std::move(readingsMs)) {}
    uint32_t NowMs() override {
        journal.push_back("clock");
        // Needs at least one reading; an empty list would be indexed out of range.
        uint32_t now = readingsMs[next];
        if (next + 1 < readingsMs.size()) ++next;
        return now;
    }

private:
    Journal& journal;
    std::vector<uint32_t> readingsMs;
    size_t next = 0;
};

class RecordingRenderer : public FrameRenderer {
public:
    explicit RecordingRenderer(Journal& journal) : journal(journal) {}
    void RenderFrame(float timeInBeats) override { journal.push_back(At("render", timeInBeats)); }

private:
    Journal& journal;
};

class FrameLoopTest : public ::testing::Test {
protected:
    // 60 BPM: one beat per second, so readings in ms are beats times 1000.
    FrameLoopResult Run(std::vector<uint32_t> readingsMs, float lengthInBeats,
                        uint32_t startMs = 0) {
        FakeClock clock(journal, std::move(readingsMs));
        RecordingRenderer renderer(journal);
        return RunFrameLoop(window, clock, BeatClock(60.0f, startMs), lengthInBeats, renderer);
    }

    std::vector<std::string> Renders() const {
        std::vector<std::string> renders;
        for (const std::string& entry : journal)
            if (entry.rfind("render", 0) == 0) renders.push_back(entry);
        return renders;
    }

    // Declared before window, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    Journal journal;
    FakeWindow window{journal};
};

TEST_F(FrameLoopTest, FrameRunsItsStepsInOrder) {
    window.closeOnFrame = 0;
    FrameLoopResult result = Run({500}, 10.0f);
    EXPECT_EQ(journal, (Journal{"pump", "escape?", "clock", At("render", 0.5f), "present"}));
    EXPECT_EQ(result.framesRendered, 1u);
}

TEST_F(FrameLoopTest, EscapeEndsTheFrameBeforeTheRender) {
    window.escapeOnFrame = 2;
    // Frames 0 and 1 render; frame 2 stops after the Escape query, so the reading 200 is never
    // taken.
    FrameLoopResult result = Run({0, 100, 200, 300}, 10.0f);
    EXPECT_EQ(result.end, LoopEnd::Escape);
    EXPECT_EQ(result.framesRendered, 2u);
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[journal.size() - 2], "pump");
    EXPECT_EQ(journal.back(), "escape?");
}

TEST_F(FrameLoopTest, TimeEqualToLengthIsStillRendered) {
    FrameLoopResult result = Run({0, 1000, 2000, 2001}, 2.0f);
    EXPECT_EQ(result.end, LoopEnd::MovieEnded);
    EXPECT_EQ(Renders(), (Journal{At("render", 0.0f), At("render", 1.0f), At("render", 2.0f)}));
    // The ending frame reads the clock and stops: no listener, no present.
    EXPECT_EQ(journal.back(), "clock");
}

TEST_F(FrameLoopTest, ZeroLengthRendersOnlyWhileTimeIsExactlyZero) {
    // The third reading gives 0.001 beats, which is past length 0.
    FrameLoopResult result = Run({0, 0, 1}, 0.0f);
    EXPECT_EQ(result.end, LoopEnd::MovieEnded);
    EXPECT_EQ(result.framesRendered, 2u);
}

TEST_F(FrameLoopTest, ClosedWindowEndsAfterTheCurrentFrame) {
    window.closeOnFrame = 1;
    FrameLoopResult result = Run({0, 100, 200}, 10.0f);
    EXPECT_EQ(result.end, LoopEnd::WindowClosed);
    EXPECT_EQ(result.framesRendered, 2u);
    EXPECT_EQ(journal.back(), "present");
}

TEST_F(FrameLoopTest, TerminationSignalEndsAfterTheCurrentFrame) {
    window.signalOnFrame = 1;
    FrameLoopResult result = Run({0, 100, 200}, 10.0f);
    EXPECT_EQ(result.end, LoopEnd::Signal);
    EXPECT_EQ(result.framesRendered, 2u);
    EXPECT_EQ(journal.back(), "present");
    EXPECT_STREQ(LoopEndName(result.end), "signal");
}

TEST_F(FrameLoopTest, WindowClosedBeforeTheLoopRendersNothing) {
    // The loop has to ask IsRunning before its first pump, or the journal would not be empty.
    window.running = false;
    FrameLoopResult result = Run({0}, 10.0f);
    EXPECT_EQ(result.end, LoopEnd::WindowClosed);
    EXPECT_EQ(result.framesRendered, 0u);
    EXPECT_TRUE(journal.empty());
}

TEST_F(FrameLoopTest, EachFrameRendersAtItsOwnClockReading) {
    window.closeOnFrame = 1;
    Run({1250, 2750}, 10.0f);
    EXPECT_EQ(journal, (Journal{"pump", "escape?", "clock", At("render", 1.25f), "present", "pump",
                                "escape?", "clock", At("render", 2.75f), "present"}));
}

TEST_F(FrameLoopTest, ClockWrapDuringTheRunKeepsPlaying) {
    window.closeOnFrame = 1;
    // Subtracting the start modulo 2^32 gives 204 ms, then 500 + 704 = 1204 ms, hence 0.204 and
    // 1.204 beats at 60 BPM.
    FrameLoopResult result = Run({4294967000u, 704}, 10.0f, 4294966796u);
    EXPECT_EQ(result.end, LoopEnd::WindowClosed);
    EXPECT_EQ(Renders(), (Journal{At("render", 0.204f), At("render", 1.204f)}));
}

}  // namespace
