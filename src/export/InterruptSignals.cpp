#include "export/InterruptSignals.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<int> receivedSignal{0};

// Read by the handler, so only lock-free atomics and a buffer written before
// the flag that publishes it.
std::atomic<pid_t> cleanupChild{-1};
std::atomic<bool> cleanupHasFile{false};
char cleanupFile[PATH_MAX];

static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

void OnSignal(int signalNumber) {
    int expected = 0;
    if (receivedSignal.compare_exchange_strong(expected, signalNumber)) return;
    // A second signal: the user does not want to wait for the frame in progress.
    pid_t child = cleanupChild.load();
    if (child > 0) kill(child, SIGKILL);
    if (cleanupHasFile.load()) unlink(cleanupFile);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

}  // namespace

namespace InterruptSignals {

void Install() {
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // blocking writes go on; the flag is read between frames
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int Received() { return receivedSignal.load(); }

int ExitStatus(int signal) { return 128 + signal; }

void SetAbortCleanup(pid_t child, const std::string& unfinishedFile) {
    cleanupHasFile.store(false);
    bool fits = !unfinishedFile.empty() && unfinishedFile.size() < sizeof(cleanupFile);
    if (fits) {
        std::memcpy(cleanupFile, unfinishedFile.c_str(), unfinishedFile.size() + 1);
        cleanupHasFile.store(true);
    }
    cleanupChild.store(child);
}

void ClearAbortCleanup() {
    cleanupChild.store(-1);
    cleanupHasFile.store(false);
}

}  // namespace InterruptSignals
