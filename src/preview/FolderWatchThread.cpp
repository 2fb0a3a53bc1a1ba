#include "preview/FolderWatchThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "system/Logger.h"

FolderWatchThread::~FolderWatchThread() {
    if (thread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        changesTaken.notify_one();
        uint64_t one = 1;
        if (write(stopSignal, &one, sizeof(one)) != sizeof(one))
            LOG_ERROR("Cannot stop the folder watch: %s", std::strerror(errno));
        thread.join();
    }
    if (stopSignal >= 0) close(stopSignal);
}

bool FolderWatchThread::Start(const std::string& root) {
    if (thread.joinable() || !watcher.Start(root)) return false;
    stopSignal = eventfd(0, EFD_CLOEXEC);
    if (stopSignal < 0) {
        LOG_ERROR("Cannot watch %s: %s", root.c_str(), std::strerror(errno));
        return false;
    }
    thread = std::thread(&FolderWatchThread::Watch, this);
    return true;
}

std::vector<std::string> FolderWatchThread::TakeChanges() {
    std::vector<std::string> changes = watcher.TakeChanges();
    bool reportFailure = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        taken = true;
        reportFailure = failed && !failureReported;
        failureReported = failureReported || failed;
    }
    changesTaken.notify_one();
    // The logger belongs to the loop's thread: the watch thread never logs.
    if (reportFailure) LOG_ERROR("The folder watch stopped: saved files are not seen any more");
    return changes;
}

void FolderWatchThread::Watch() {
    pollfd waits[2] = {{watcher.Descriptor(), POLLIN, 0}, {stopSignal, POLLIN, 0}};
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock);
            taken = false;
        }
        // Sleeps until a change is waiting or the watch ends.
        int ready = poll(waits, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (waits[1].revents != 0) return;
        if (ready < 0 || (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            std::lock_guard<std::mutex> guard(lock);
            failed = true;
            return;
        }
        wake();
        // The changes stay readable until the loop takes them: wait for that,
        // or this thread would wake the loop again and again meanwhile.
        std::unique_lock<std::mutex> guard(lock);
        changesTaken.wait(guard, [this] { return taken || stopping; });
        if (stopping) return;
    }
}
