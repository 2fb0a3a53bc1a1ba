#pragma once
// Writes each frame as frame_000000.png, frame_000001.png, ... into a folder
// (more digits from frame 1000000 on). Files of an earlier export are
// overwritten, never deleted. Encoding and writing run on a thread of the
// writer's own while the next frame renders; a small bounded queue of frame
// copies lies between, so the caller may reuse its image at once and waits
// only when the encoder falls behind. Each file's bytes depend on its frame
// alone, never on the timing.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "export/FrameWriter.h"

class PngFolderWriter : public FrameWriter {
public:
    static constexpr size_t DefaultQueueLength = 2;

    explicit PngFolderWriter(std::string folder, size_t queueLength = DefaultQueueLength);
    // Finishes, if Finish was not called.
    ~PngFolderWriter() override;
    PngFolderWriter(const PngFolderWriter&) = delete;
    PngFolderWriter& operator=(const PngFolderWriter&) = delete;

    // Makes the folder and the ones above it; false (logged) when that fails or
    // the path names something that is not a folder.
    static bool Prepare(const std::string& folder);
    static std::string FileName(int64_t frame);  // "frame_000042.png"

    // Queues a copy of the frame; false (logged) once an earlier frame could
    // not be written.
    bool WriteFrame(int64_t frame, const RgbImage& image) override;
    // Writes what is queued and stops the thread; false (logged) when a frame
    // could not be written.
    bool Finish() override;

private:
    struct QueuedFrame {
        int64_t frame = 0;
        RgbImage image;
    };

    void WriteQueuedFrames();
    // The worker's failure, logged once, on the calling (main) thread.
    void ReportFailure();

    std::string folder;
    size_t queueLength;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QueuedFrame> queue;  // waiting to be written, oldest first
    std::vector<RgbImage> spares;   // images of written frames, reused for later copies
    bool closing = false;
    bool failed = false;
    std::string failure;  // why, set by the worker
    bool failureReported = false;
    bool finished = false;
    std::thread worker;
};
