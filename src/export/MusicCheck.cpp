/*
 * Runs ffmpeg over a music file with the decoded sound thrown away, and judges the file by the
 * exit status. The child's standard output and error share one pipe, which is read to its end
 * before the child is waited for. When decoding fails, the last line collected there becomes the
 * reason.
 */
#include "export/MusicCheck.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "export/FfmpegPipe.h"

extern char** environ;

namespace {

// The last line of output that is not empty, without the "file:PATH: " ffmpeg puts first.
std::string LastMessage(const std::string& output, const std::string& path) {
    // Trailing line breaks and spaces are skipped first, so "file:a.mp3: Invalid data\n" for the
    // path a.mp3 comes out as "Invalid data".
    size_t end = output.find_last_not_of("\r\n ");
    if (end == std::string::npos) return "";
    size_t start = output.find_last_of('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    std::string line = output.substr(start, end + 1 - start);
    for (const std::string& lead : {"file:" + path + ": ", path + ": "})
        if (line.compare(0, lead.size(), lead) == 0) return line.substr(lead.size());
    return line;
}

}  // namespace

namespace MusicCheck {

bool Decodes(const std::string& path, std::string& reason) {
    struct stat file = {};
    if (stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) && file.st_size == 0) {
        reason = "the file is empty";  // ffmpeg only says "Invalid argument"
        return false;
    }
    int fds[2];
    // Close-on-exec keeps the original descriptors out of ffmpeg; the copies made by dup2 below
    // stay open in it.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        reason = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    // The "file:" prefix keeps a colon in the path from being taken for a protocol, and -xerror
    // turns a decoding error into a failed exit.
    std::vector<std::string> arguments = {
        FfmpegPipe::Program, "-hide_banner", "-nostdin", "-loglevel", "error", "-xerror", "-i",
        "file:" + path,      "-vn",          "-f",       "null",      "-"};
    // These pointers lead into the strings of arguments, which must stay unchanged until the
    // spawn.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    pid_t child = -1;
    int result = posix_spawnp(&child, FfmpegPipe::Program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go, or the read loop would never see the end of the output.
    close(fds[1]);
    if (result != 0) {
        close(fds[0]);
        reason = std::string("cannot start ") + FfmpegPipe::Program + ": " + std::strerror(result);
        return false;
    }
    std::string output;
    char buffer[4096];
    // Read before waiting: a child blocked on a full pipe would never exit.
    for (;;) {
        ssize_t count = read(fds[0], buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        output.append(buffer, static_cast<size_t>(count));
    }
    close(fds[0]);
    int status = 0;
    pid_t waited;
    do waited = waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    // An ffmpeg killed by a signal counts as a failure too.
    if (waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    reason = LastMessage(output, path);
    if (reason.empty()) reason = "the decoder stopped without a message";
    return false;
}

}  // namespace MusicCheck
