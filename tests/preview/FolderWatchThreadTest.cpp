// The folder watch that wakes a sleeping loop: once per batch of saves, never
// again and again while the loop has not read them, and it ends while asleep.
#include "preview/FolderWatchThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

// Waits (up to five seconds) until wakes reaches count.
bool WaitForWakes(const std::atomic<int>& wakes, int count) {
    for (int attempt = 0; attempt < 500 && wakes < count; ++attempt)
        std::this_thread::sleep_for(10ms);
    return wakes >= count;
}

bool Contains(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

TEST(FolderWatchThread, WakesOncePerBatchOfSavesUntilTheyAreTaken) {
    TempFolder temp;
    std::atomic<int> wakes{0};
    FolderWatchThread watch([&wakes] { ++wakes; });
    ASSERT_TRUE(watch.Start(temp.path.string()));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(wakes, 0) << "nothing saved yet";

    temp.Write("demo.vtr", "one");
    ASSERT_TRUE(WaitForWakes(wakes, 1));
    // The changes wait for the loop; waking it again meanwhile would be a spin.
    temp.Write("engine/main/blend.shader", "two");
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(wakes, 1);
    std::vector<std::string> changes = watch.TakeChanges();
    EXPECT_TRUE(Contains(changes, "demo.vtr"));

    // Taken: the next save wakes the loop once more.
    temp.Write("demo.vtr", "three");
    ASSERT_TRUE(WaitForWakes(wakes, 2));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(wakes, 2);
    EXPECT_TRUE(Contains(watch.TakeChanges(), "demo.vtr"));
}

TEST(FolderWatchThread, AMissingFolderIsRefusedAndNothingRuns) {
    LogCapture log;
    std::atomic<int> wakes{0};
    FolderWatchThread watch([&wakes] { ++wakes; });
    EXPECT_FALSE(watch.Start("/nonexistent-cadence-folder"));
    EXPECT_TRUE(watch.TakeChanges().empty());
    EXPECT_EQ(log.CountAt(Error), 1u);
}

}  // namespace
