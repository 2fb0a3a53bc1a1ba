#pragma once
// A folder watch whose changes wake a sleeping loop: a thread of its own
// sleeps until the watcher has changes waiting and then calls a wake function,
// so a loop that waits for its window's events also wakes when a file is
// saved. The changes are still read on the loop's thread, as FolderWatcher
// reports them; deciding when a burst of them is over stays the loop's job.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "system/FolderWatcher.h"

class FolderWatchThread {
public:
    // wake is called on the watch thread, once per batch of waiting changes.
    explicit FolderWatchThread(std::function<void()> wake) : wake(std::move(wake)) {}
    ~FolderWatchThread();
    FolderWatchThread(const FolderWatchThread&) = delete;
    FolderWatchThread& operator=(const FolderWatchThread&) = delete;

    // False (logged) when the folder cannot be watched; nothing runs then.
    bool Start(const std::string& root);
    // Paths changed since the last call, as FolderWatcher::TakeChanges.
    std::vector<std::string> TakeChanges();

private:
    void Watch();

    std::function<void()> wake;
    FolderWatcher watcher;
    int stopSignal = -1;  // an eventfd, readable once the thread is to end
    std::thread thread;
    std::mutex lock;
    std::condition_variable changesTaken;
    bool taken = false;     // the loop read the watcher since the last wake
    bool stopping = false;  // guarded by lock, with taken
    bool failed = false;    // the thread ended on an error, reported by the loop
    bool failureReported = false;
};
