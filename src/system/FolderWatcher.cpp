#include "system/FolderWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "system/Logger.h"

namespace {

// Close after writing covers truncate-and-write and several writes; moved-to
// covers a save that renames a new file over the old one.
constexpr uint32_t FileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY;

}  // namespace

FolderWatcher::~FolderWatcher() {
    if (descriptor >= 0) close(descriptor);  // drops every watch with it
}

bool FolderWatcher::Start(const std::string& folder) {
    root = folder.empty() ? "./" : folder;
    if (root.back() != '/') root += '/';
    descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        LOG_ERROR("Cannot watch %s: %s", root.c_str(), std::strerror(errno));
        return false;
    }
    int watch = inotify_add_watch(descriptor, root.c_str(), FileEvents);
    if (watch < 0) {
        LOG_ERROR("Cannot watch %s: %s", root.c_str(), std::strerror(errno));
        return false;
    }
    folderByWatch[watch] = "";
    std::error_code error;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error))
            WatchTree(it->path().filename().string() + "/");
    }
    return true;
}

void FolderWatcher::WatchTree(const std::string& relative) {
    int watch =
        inotify_add_watch(descriptor, (root + relative).c_str(), FileEvents | IN_DONT_FOLLOW);
    if (watch < 0) {
        LOG_WARNING("Cannot watch %s%s: %s", root.c_str(), relative.c_str(), std::strerror(errno));
        return;
    }
    folderByWatch[watch] = relative;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root + relative, error), end; !error && it != end;
         it.increment(error)) {
        // Links are not followed: one pointing up the tree would never end.
        if (it->is_directory(error) && !it->is_symlink(error))
            WatchTree(relative + it->path().filename().string() + "/");
    }
}

std::vector<std::string> FolderWatcher::TakeChanges() {
    std::vector<std::string> changes;
    if (descriptor < 0) return changes;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t length = read(descriptor, buffer, sizeof(buffer));
        if (length <= 0) break;  // EAGAIN: nothing more waiting
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += sizeof(inotify_event) + event->len;
            auto folder = folderByWatch.find(event->wd);
            if (folder == folderByWatch.end() || event->len == 0) continue;
            std::string path = folder->second + event->name;
            if (event->mask & IN_ISDIR) {
                // A new folder: files saved into it from now on are seen too.
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) WatchTree(path + "/");
                continue;
            }
            changes.push_back(path);
        }
    }
    return changes;
}
