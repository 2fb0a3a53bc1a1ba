#pragma once
// Decodes the production's music and builds its MusicPeaks on a worker
// thread, once per load, so the window's thread never waits for a decoder.
// A new load abandons the one still running; the latest finished outline is
// handed out whole (never half built) to whoever draws it. It draws nothing.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "preview/MusicPeaks.h"

class MusicPeaksLoader {
public:
    // ready, when given, is called on the worker once an outline is in place
    // (the preview wakes its loop with it).
    explicit MusicPeaksLoader(std::function<void()> ready = {}) : ready(std::move(ready)) {}
    ~MusicPeaksLoader();
    MusicPeaksLoader(const MusicPeaksLoader&) = delete;
    MusicPeaksLoader& operator=(const MusicPeaksLoader&) = delete;

    // Starts decoding path; Peaks is null until it is done. A file that
    // cannot be decoded leaves no outline and says why in Failure; nothing is
    // logged (the logger belongs to the window's thread, and the music's own
    // loader reports a broken file).
    void Load(const std::string& path);
    // The latest complete outline, or null.
    std::shared_ptr<const MusicPeaks> Peaks() const;
    // Why the last finished load left no outline; empty when it did not fail.
    std::string Failure() const;
    // Waits for the running load to end (tests).
    void Wait();

private:
    void Stop();

    std::function<void()> ready;
    std::thread worker;
    std::atomic<bool> abandon{false};
    mutable std::mutex mutex;
    std::shared_ptr<const MusicPeaks> peaks;  // guarded by mutex
    std::string failure;                      // guarded by mutex
};
