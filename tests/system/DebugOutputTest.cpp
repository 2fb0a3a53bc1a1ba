// The debugger-output listener's lines: colour on a terminal only, and the
// text the same with or without it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "system/DebugOutput.h"

namespace {

// A log level, whether colour is wanted and the exact bytes expected, line feed included.
struct ColourCase {
    int level;
    bool colour;
    const char* line;
};

// Code 31 is red and 33 yellow. The reset comes before the line feed, so colour does not run into
// the next line; Info stays plain even when colour is asked for.
const ColourCase ColourCases[] = {
    {Error, true, "\x1b[31m[F():1]: broken\x1b[0m\n"},
    {Warning, true, "\x1b[33m[F():1]: broken\x1b[0m\n"},
    {Info, true, "[F():1]: broken\n"},
    {Error, false, "[F():1]: broken\n"},
    {Warning, false, "[F():1]: broken\n"},
};

class DebugOutputLines : public ::testing::TestWithParam<ColourCase> {};

TEST_P(DebugOutputLines, ColourOnlyErrorsAndWarningsWhenAsked) {
    LogRecord record{GetParam().level, L"[F():1]: broken"};
    EXPECT_EQ(DebugOutput::FormatLine(record, GetParam().colour), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(DebugOutput, DebugOutputLines, ::testing::ValuesIn(ColourCases));

TEST(DebugOutput, ColoursOnlyATerminalWithoutNoColor) {
    // A pseudo-terminal gives the test a real terminal device even where the test run itself has
    // none.
    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    int follower = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(follower, 0);
    EXPECT_TRUE(DebugOutput::WantsColour(follower, nullptr));
    EXPECT_FALSE(DebugOutput::WantsColour(follower, "1"));
    // Null stands for an unset variable; an empty value still counts as set and turns colour off.
    EXPECT_FALSE(DebugOutput::WantsColour(follower, ""));
    close(follower);
    close(terminal);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // A pipe is not a terminal, so it gets no colour even with nothing set.
    EXPECT_FALSE(DebugOutput::WantsColour(pipeEnds[1], nullptr));
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

}  // namespace
