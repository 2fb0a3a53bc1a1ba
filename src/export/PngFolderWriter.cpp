/*
 * Hands frames from the calling thread to one worker through a bounded queue: WriteFrame copies a
 * frame in, WriteQueuedFrames encodes and writes the oldest, and the used image goes to spares for
 * a later copy. One condition variable serves both the caller waiting for room and the worker
 * waiting for frames, so every change wakes all. The first failed write ends the worker and drops
 * what is queued; the calling thread logs it from WriteFrame or Finish.
 */
#include "export/PngFolderWriter.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "system/PngEncoder.h"
#include "system/Logger.h"
#include "system/OutputFile.h"

// A queue length of 0 becomes 1, since WriteFrame would otherwise wait for room that never comes.
// The thread starts during construction, so worker must stay the last member: all it reads is then
// initialised before it.
PngFolderWriter::PngFolderWriter(std::string folder, size_t queueLength)
    : folder(std::move(folder)),
      queueLength(queueLength > 0 ? queueLength : 1),
      worker(&PngFolderWriter::WriteQueuedFrames, this) {}

PngFolderWriter::~PngFolderWriter() {
    if (!finished) Finish();
}

bool PngFolderWriter::Prepare(const std::string& folder) {
    // Frames go into a folder and nothing else: never into a pipe or a device.
    OutputTarget target = OutputFile::Resolve(folder);
    if (target.kind == OutputTarget::Stream) {
        LOG_ERROR("Cannot write frames into %s: it is %s, not a folder", folder.c_str(),
                  target.reason.c_str());
        return false;
    }
    std::error_code error;
    // For a folder that already exists this returns false without an error, so the error code is
    // tested and not the result.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        LOG_ERROR("Cannot make the output folder %s: %s", folder.c_str(),
                  error ? error.message().c_str() : "a file of that name is in the way");
        return false;
    }
    if (access(folder.c_str(), W_OK) != 0) {
        LOG_ERROR("Cannot write into the output folder %s", folder.c_str());
        return false;
    }
    return true;
}

std::string PngFolderWriter::FileName(int64_t frame) {
    char name[48];
    std::snprintf(name, sizeof(name), "frame_%06lld.png", static_cast<long long>(frame));
    return name;
}

bool PngFolderWriter::WriteFrame(int64_t frame, const RgbImage& image) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return failed || closing || queue.size() < queueLength; });
    if (failed || closing) {
        // ReportFailure locks the same mutex, which is not recursive, so it must be released
        // first.
        lock.unlock();
        ReportFailure();
        return false;
    }
    QueuedFrame queued;
    queued.frame = frame;
    if (!spares.empty()) {
        queued.image = std::move(spares.back());
        spares.pop_back();
    }
    // Copied under the lock: the copy reuses a spare's storage, and the worker
    // only touches frames already in the queue.
    queued.image.widthPx = image.widthPx;
    queued.image.heightPx = image.heightPx;
    queued.image.pixels.assign(image.pixels.begin(), image.pixels.end());
    queue.push_back(std::move(queued));
    changed.notify_all();
    return true;
}

void PngFolderWriter::WriteQueuedFrames() {
    std::vector<uint8_t> png;  // reused encoding buffer
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return closing || !queue.empty(); });
        if (queue.empty()) return;  // closing, everything written
        QueuedFrame& next = queue.front();
        std::string path = (std::filesystem::path(folder) / FileName(next.frame)).string();
        // Encoding runs unlocked so the caller can queue more meanwhile. The reference next
        // survives that, as push_back on a deque keeps references valid and only this thread
        // removes frames. Until popped, the frame still counts towards queueLength.
        lock.unlock();
        std::string why;
        bool written = PngEncoder::WriteFile(next.image, path, png, why);
        lock.lock();
        spares.push_back(std::move(next.image));
        queue.pop_front();
        if (!written) {
            failed = true;
            failure = why;
            queue.clear();  // later frames would only follow a gap
            changed.notify_all();
            return;
        }
        changed.notify_all();
    }
}

void PngFolderWriter::ReportFailure() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!failed || failureReported) return;
    failureReported = true;
    LOG_ERROR("%s", failure.c_str());
}

bool PngFolderWriter::Finish() {
    if (finished) return !failed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        closing = true;
    }
    changed.notify_all();
    worker.join();
    finished = true;
    ReportFailure();
    // The worker has been joined, so failed can be read without the lock.
    return !failed;
}
