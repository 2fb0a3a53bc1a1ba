/*
 * Checks both the wording of the progress line and the moments at which it is written. Line and
 * Duration are tested directly with given numbers. The display itself writes into a memory stream
 * and reads a clock that the tests move by hand, so its intervals are exact and nothing waits. On
 * a terminal it redraws one line in place, otherwise it writes separate lines at longer intervals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "export/ProgressDisplay.h"

namespace {

struct LineCase {
    int64_t done, total;
    double elapsedSeconds;
    const char* line;
};

// The time left is the remaining frames divided by the rate, rounded up to whole seconds. For 120
// of 3961 frames in 10 s, 3841 / 12 = 320.08 s becomes 321 s, or 5:21. Without a finished frame
// there is no rate, so both show dashes, and a total of 0 counts as 100%.
const LineCase LineCases[] = {
    {0, 3961, 0.0, "frame 0/3961 (0.0%), -- fps, --:-- left"},
    {120, 3961, 10.0, "frame 120/3961 (3.0%), 12.0 fps, 5:21 left"},
    {3961, 3961, 330.0, "frame 3961/3961 (100.0%), 12.0 fps, 0:00 left"},
    {1, 100000, 2.0, "frame 1/100000 (0.0%), 0.5 fps, 55:33:18 left"},
    // A partial second left still shows as one.
    {9, 10, 9.5, "frame 9/10 (90.0%), 0.9 fps, 0:02 left"},
    {0, 0, 1.0, "frame 0/0 (100.0%), -- fps, --:-- left"},
};

class ProgressLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLines, ShowFramesPercentRateAndTimeLeft) {
    const LineCase& c = GetParam();
    EXPECT_EQ(ProgressDisplay::Line(c.done, c.total, c.elapsedSeconds), c.line);
}

INSTANTIATE_TEST_SUITE_P(ProgressDisplay, ProgressLines, ::testing::ValuesIn(LineCases));

TEST(ProgressDisplay, DurationsOfUnusableEstimatesAreUnknown) {
    EXPECT_EQ(ProgressDisplay::Duration(-1.0), "--:--");
    EXPECT_EQ(ProgressDisplay::Duration(NAN), "--:--");
    EXPECT_EQ(ProgressDisplay::Duration(INFINITY), "--:--");
    // Rounded up to 3600 s before it is split, so it becomes a full hour and not 59:60.
    EXPECT_EQ(ProgressDisplay::Duration(3599.2), "1:00:00");
}

// Captures what the display writes, with a clock the test moves.
class ProgressOutput : public ::testing::Test {
protected:
    void SetUp() override { out = open_memstream(&buffer, &size); }
    void TearDown() override {
        // The stream must be closed before its buffer is freed, since closing may still write to
        // it.
        if (out) std::fclose(out);
        std::free(buffer);
    }
    std::string Text() {
        // The buffer pointer and size are only current after a flush, and the buffer may move as
        // it grows, so a copy is returned.
        std::fflush(out);
        return std::string(buffer, size);
    }
    ProgressDisplay::SecondsClock Clock() {
        return [this] { return nowSeconds; };
    }

    FILE* out = nullptr;
    char* buffer = nullptr;
    size_t size = 0;
    // Not 0, so a display that took the clock's reading for the elapsed time would show wrong
    // rates.
    double nowSeconds = 100.0;
};

TEST_F(ProgressOutput, TerminalRedrawsOneLineAFewTimesASecond) {
    ProgressDisplay display(10, out, true, Clock());
    EXPECT_EQ(Text(), "\rframe 0/10 (0.0%), -- fps, --:-- left\033[K");
    nowSeconds += 0.1;
    display.Update(1);  // too soon after the first draw
    EXPECT_EQ(Text(), "\rframe 0/10 (0.0%), -- fps, --:-- left\033[K");
    // Now 0.3 s after the start: 2 / 0.3 = 6.7 fps, and the 8 frames left need 1.2 s, shown as 2.
    nowSeconds += 0.2;
    display.Update(2);
    EXPECT_EQ(Text(),
              "\rframe 0/10 (0.0%), -- fps, --:-- left\033[K"
              "\rframe 2/10 (20.0%), 6.7 fps, 0:02 left\033[K");
    nowSeconds += 0.3;
    display.Update(10);
    display.Finish();
    std::string text = Text();
    // A redraw starts with a carriage return and clears to the end of the line, so the only
    // newline is the one Finish adds.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line, ended once";
    EXPECT_NE(text.find("\rframe 10/10 (100.0%), 16.7 fps, 0:00 left\033[K\n"), std::string::npos);
}

TEST_F(ProgressOutput, PlainOutputWritesALineNowAndThen) {
    ProgressDisplay display(800, out, false, Clock());
    // 8 frames a second put the first line at frame 80, with 720 / 8 = 90 s left. The tenth
    // interval ends at frame 800 itself, and Finish adds the eleventh line.
    for (int frame = 1; frame <= 800; ++frame) {
        nowSeconds += 0.125;  // 100 s in all, in steps a double holds exactly
        display.Update(frame);
    }
    display.Finish();
    std::string text = Text();
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\033'), std::string::npos);
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 11u) << "one every 10 s and the final one";
    EXPECT_EQ(text.substr(0, text.find('\n')), "frame 80/800 (10.0%), 8.0 fps, 1:30 left");
    EXPECT_NE(text.find("frame 800/800 (100.0%), 8.0 fps, 0:00 left\n"), std::string::npos);
}

// The work takes 1.5 s, less than one interval, so neither the constructor nor Update writes and
// the single line comes from Finish.
TEST_F(ProgressOutput, PlainOutputOfShortWorkIsOneFinalLine) {
    ProgressDisplay display(3, out, false, Clock());
    for (int frame = 1; frame <= 3; ++frame) {
        nowSeconds += 0.5;
        display.Update(frame);
    }
    display.Finish();
    EXPECT_EQ(Text(), "frame 3/3 (100.0%), 2.0 fps, 0:00 left\n");
}

}  // namespace
