// The folder watcher on the real file system: the ways editors save a file,
// folders below the root, and folders made after the start.
#include "system/FolderWatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class FolderWatcherTest : public ::testing::Test {
protected:
    // The files are written before the watcher starts, so making them is not a change; the test
    // that expects no reports depends on this order.
    void SetUp() override {
        temp.Write("engine/main/uber.shader", "old");
        temp.Write("demo.vtr", "old");
        ASSERT_TRUE(watcher.Start(temp.path.string()));
    }

    // The changes reported within a second, waiting until path shows up.
    std::vector<std::string> ChangesUntil(const std::string& path) {
        // Collects the batches of up to 100 calls, 10 ms apart, and stops early once path is among
        // them. On a timeout it returns what it has, so the caller must still check for path.
        std::vector<std::string> all;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::vector<std::string> changes = watcher.TakeChanges();
            all.insert(all.end(), changes.begin(), changes.end());
            if (std::find(all.begin(), all.end(), path) != all.end()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return all;
    }
    static bool Has(const std::vector<std::string>& changes, const std::string& path) {
        return std::find(changes.begin(), changes.end(), path) != changes.end();
    }

    // Declared before the watcher, so the watcher is destroyed while the folder still exists.
    TempFolder temp;
    FolderWatcher watcher;
};

TEST_F(FolderWatcherTest, NothingChangedNothingReported) {
    EXPECT_TRUE(watcher.TakeChanges().empty());
}

TEST_F(FolderWatcherTest, SeesATruncateAndWriteSaveBelowTheRoot) {
    std::ofstream(temp.path / "engine/main/uber.shader", std::ios::trunc) << "new";
    EXPECT_TRUE(Has(ChangesUntil("engine/main/uber.shader"), "engine/main/uber.shader"));
}

TEST_F(FolderWatcherTest, SeesASaveByRenameOverTheOldFile) {
    temp.Write("demo.vtr.tmp", "new");
    // The new content arrives under the old name without a write to that name, so watching for
    // writes alone would miss it.
    fs::rename(temp.path / "demo.vtr.tmp", temp.path / "demo.vtr");
    EXPECT_TRUE(Has(ChangesUntil("demo.vtr"), "demo.vtr"));
}

TEST_F(FolderWatcherTest, SeesEveryWriteOfASaveInSeveralWrites) {
    {
        // Each flush forces a write of its own, and the block closes the file before the changes
        // are collected.
        std::ofstream file(temp.path / "demo.vtr", std::ios::trunc);
        file << "part one" << std::flush;
        file << "part two" << std::flush;
    }
    std::vector<std::string> changes = ChangesUntil("demo.vtr");
    // Repeated reports of one path must stay separate entries instead of being merged.
    EXPECT_GE(std::count(changes.begin(), changes.end(), "demo.vtr"), 2);
}

TEST_F(FolderWatcherTest, WatchesFoldersMadeAfterTheStart) {
    fs::create_directories(temp.path / "engine/main/postprocess");
    // Without this wait the file could be written before the new folder is watched.
    ChangesUntil("engine/main/postprocess");  // lets the watcher see the new folder
    temp.Write("engine/main/postprocess/blur.shader", "text");
    EXPECT_TRUE(Has(ChangesUntil("engine/main/postprocess/blur.shader"),
                    "engine/main/postprocess/blur.shader"));
}

TEST(FolderWatcher, RefusesAMissingFolder) {
    FolderWatcher watcher;
    TempFolder temp;
    EXPECT_FALSE(watcher.Start((temp.path / "missing").string()));
}

}  // namespace
