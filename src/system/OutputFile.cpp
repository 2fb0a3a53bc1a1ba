#include "system/OutputFile.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "system/System.h"

namespace {

// As many as the kernel follows before it gives up with ELOOP.
const int MaxLinksFollowed = 40;

int reservedStandardOutput = -1;  // see ReserveStandardOutput

// The folder part of path, "/" included; empty for a bare name.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int ConnectToSocket(const std::string& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        int reason = errno;
        close(fd);
        errno = reason;
        return -1;
    }
    return fd;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path(std::move(path)) {}

OutputFile::~OutputFile() { Abandon(); }

OutputTarget OutputFile::Resolve(const std::string& path) {
    if (path == StandardOutput) return {OutputTarget::Stream, path, "standard output"};
    std::string current = path;
    for (int followed = 0;; ++followed) {
        struct stat status;
        // Missing, or not reachable: opening the temporary file tells why.
        if (lstat(current.c_str(), &status) != 0) return {OutputTarget::File, current, ""};
        if (!S_ISLNK(status.st_mode)) {
            std::string kind = System::FileKindName(status.st_mode);
            if (S_ISREG(status.st_mode)) return {OutputTarget::File, current, kind};
            if (S_ISDIR(status.st_mode)) return {OutputTarget::Folder, current, kind};
            if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode))
                return {OutputTarget::Stream, current, kind};
            return {OutputTarget::Refused, current, "it is " + kind + ", not a file"};
        }
        if (followed == MaxLinksFollowed)
            return {OutputTarget::Refused, current, std::strerror(ELOOP)};
        std::string link(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        ssize_t length = readlink(current.c_str(), link.data(), link.size());
        if (length < 0) return {OutputTarget::File, current, ""};
        link.resize(static_cast<size_t>(length));
        // A relative link is read from the folder that holds it.
        current = !link.empty() && link[0] == '/' ? link : FolderOf(current) + link;
    }
}

void OutputFile::ReserveStandardOutput() {
    if (reservedStandardOutput >= 0) return;
    int kept = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (kept < 0) return;
    std::fflush(stdout);
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        close(kept);
        return;
    }
    reservedStandardOutput = kept;
}

bool OutputFile::Fail(const std::string& reason) {
    error = "Cannot write " + path + ": " + reason;
    Abandon();
    if (!unfinishedPath.empty()) std::remove(unfinishedPath.c_str());
    return false;
}

bool OutputFile::FailWithErrno(int errorNumber) { return Fail(std::strerror(errorNumber)); }

int OutputFile::OpenStream() {
    if (target.path == StandardOutput) {
        int source = reservedStandardOutput >= 0 ? reservedStandardOutput : STDOUT_FILENO;
        return fcntl(source, F_DUPFD_CLOEXEC, 0);
    }
    struct stat status;
    if (stat(target.path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))
        return ConnectToSocket(target.path);
    // A named pipe waits here for its reader, as any writer of one does.
    return open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
}

int OutputFile::OpenUnfinished() {
    unfinishedPath = target.path + ".part";
    struct stat existing;
    bool replacing = stat(target.path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    // A leftover from an interrupted run, whatever it is, makes way: the new
    // file is made afresh and never opened through a link or a pipe.
    if (unlink(unfinishedPath.c_str()) != 0 && errno != ENOENT && errno != EISDIR) {
        int reason = errno;
        unfinishedPath.clear();  // not ours to remove
        errno = reason;
        return -1;
    }
    int fd =
        open(unfinishedPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        int reason = errno;
        unfinishedPath.clear();
        errno = reason;
        return -1;
    }
    // The new file keeps the permissions of the one it replaces.
    if (replacing) fchmod(fd, existing.st_mode & 07777);
    return fd;
}

bool OutputFile::Open() {
    Abandon();
    error.clear();
    unfinishedPath.clear();
    target = Resolve(path);
    if (target.kind == OutputTarget::Folder) return FailWithErrno(EISDIR);
    if (target.kind == OutputTarget::Refused) return Fail(target.reason);
    int fd = target.kind == OutputTarget::Stream ? OpenStream() : OpenUnfinished();
    if (fd < 0) return FailWithErrno(errno);
    stream = fdopen(fd, "wb");
    if (!stream) {
        int reason = errno;
        close(fd);
        return FailWithErrno(reason);
    }
    return true;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (!stream) return false;
    if (size > 0 && std::fwrite(data, 1, size, stream) != size) return FailWithErrno(errno);
    return true;
}

bool OutputFile::Commit() {
    if (!stream) return false;
    // A full disk or device may only show when the buffer is flushed or the file closed.
    if (std::fflush(stream) != 0) return FailWithErrno(errno);
    if (!IsStream() && fsync(fileno(stream)) != 0 && errno != EINVAL) return FailWithErrno(errno);
    FILE* closing = stream;
    stream = nullptr;
    if (std::fclose(closing) != 0) return FailWithErrno(errno);
    if (IsStream()) return true;
    if (std::rename(unfinishedPath.c_str(), target.path.c_str()) != 0) return FailWithErrno(errno);
    unfinishedPath.clear();
    return true;
}

void OutputFile::Abandon() {
    if (!stream) return;
    std::fclose(stream);
    stream = nullptr;
    if (!unfinishedPath.empty()) std::remove(unfinishedPath.c_str());
}

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string* error) {
    OutputFile file(path);
    bool written = file.Open() && file.Write(bytes.data(), bytes.size()) && file.Commit();
    if (!written && error) *error = file.Error();
    return written;
}
