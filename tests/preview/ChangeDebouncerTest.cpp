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

}  // namespace
