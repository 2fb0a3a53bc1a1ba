#pragma once
// Watches a folder and every folder below it (Linux inotify) for files that
// were written, created, or renamed into place, and reports their paths
// relative to the root ("engine/main/uber.shader"). Folders made later are
// watched as they appear. It never blocks and never reads the files; deciding
// when a burst of changes is over is the caller's business.
#include <map>
#include <string>
#include <vector>

class FolderWatcher {
public:
    FolderWatcher() = default;
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // False (logged) when the folder cannot be watched.
    bool Start(const std::string& root);
    // Paths changed since the last call, in the order the system reported them
    // (a path may repeat); empty when nothing happened.
    std::vector<std::string> TakeChanges();
    // Readable while changes are waiting, for a caller that sleeps in poll()
    // until there are some; -1 before Start. Reading stays TakeChanges' job.
    int Descriptor() const { return descriptor; }

private:
    void WatchTree(const std::string& relative);

    int descriptor = -1;
    std::string root;                          // ends in "/"
    std::map<int, std::string> folderByWatch;  // watch -> folder relative to root, "" or "a/b/"
};
