// Gathering a burst of file changes into one reload after the folder goes quiet.
#include "preview/ChangeDebouncer.h"

#include <gtest/gtest.h>

namespace {

using Paths = std::vector<std::string>;

TEST(ChangeDebouncer, WaitsForQuietThenHandsEachPathOnce) {
    ChangeDebouncer debouncer(150);
    debouncer.Add("engine/main/uber.shader", 1000);
    debouncer.Add("demo.vtr", 1100);
    debouncer.Add("engine/main/uber.shader", 1200);  // a save in several writes
    EXPECT_TRUE(debouncer.TakeSettled(1349).empty());
    EXPECT_EQ(debouncer.TakeSettled(1350), (Paths{"demo.vtr", "engine/main/uber.shader"}));
    EXPECT_FALSE(debouncer.Pending());
    EXPECT_TRUE(debouncer.TakeSettled(5000).empty());
}

TEST(ChangeDebouncer, EachWriteRestartsTheWait) {
    ChangeDebouncer debouncer(150);
    for (uint32_t ms = 0; ms <= 1000; ms += 100) {
        debouncer.Add("demo.vtr", ms);
        EXPECT_TRUE(debouncer.TakeSettled(ms + 99).empty());
    }
    EXPECT_EQ(debouncer.TakeSettled(1150), (Paths{"demo.vtr"}));
}

TEST(ChangeDebouncer, SettlesAcrossAWrapOfTheCounter) {
    ChangeDebouncer debouncer(150);
    debouncer.Add("demo.mp3", 0xFFFFFFF0u);
    EXPECT_TRUE(debouncer.TakeSettled(0x10u).empty());
    EXPECT_EQ(debouncer.TakeSettled(0x90u), (Paths{"demo.mp3"}));
}

// The time a waiting loop may sleep: exactly until TakeSettled would hand
// the names over, never past it, and across a wrap of the counter.
TEST(ChangeDebouncer, TellsHowLongUntilTheNamesSettle) {
    struct Case {
        uint32_t lastChangeMs;
        uint32_t nowMs;
        uint32_t expectedMs;
    };
    const Case cases[] = {
        {1000, 1000, 150},          // just written
        {1000, 1149, 1},            // one millisecond to go
        {1000, 1150, 0},            // settled now
        {1000, 9000, 0},            // long settled
        {0xFFFFFFF0u, 0x10u, 118},  // 32 ms quiet across the wrap
        {0xFFFFFFF0u, 0x86u, 0},    // settled across the wrap
    };
    for (const Case& c : cases) {
        ChangeDebouncer debouncer(150);
        debouncer.Add("demo.vtr", c.lastChangeMs);
        uint32_t waitMs = debouncer.MsUntilSettled(c.nowMs);
        EXPECT_EQ(waitMs, c.expectedMs) << c.lastChangeMs << " -> " << c.nowMs;
        // Sleeping a millisecond less is not enough; sleeping that long is.
        if (waitMs > 0) {
            EXPECT_TRUE(debouncer.TakeSettled(c.nowMs + waitMs - 1).empty());
        }
        EXPECT_FALSE(debouncer.TakeSettled(c.nowMs + waitMs).empty());
    }
}

}  // namespace
