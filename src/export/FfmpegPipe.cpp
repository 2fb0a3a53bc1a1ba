/*
 * Makes a video by running ffmpeg as a child process and feeding it raw RGB frames through a pipe.
 * Start opens the output and spawns the child, WriteFrame sends one picture at a time, and Finish
 * closes the pipe, waits for ffmpeg and commits the output. A positive child marks a running
 * encoder, and inputFd is the pipe's writing end. An object destroyed before Finish still waits
 * for its child, but abandons the output.
 */
#include "export/FfmpegPipe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "export/InterruptSignals.h"
#include "export/VideoContainer.h"
#include "system/Logger.h"

extern char** environ;

// After Finish, child is -1 and nothing is left to do here. Otherwise the encoder is ended first,
// so it no longer writes to the file that is then removed.
FfmpegPipe::~FfmpegPipe() {
    if (child <= 0) return;
    EndEncoder();
    RemoveUnfinished();
}

int FfmpegPipe::ContainerOf(const VideoSettings& settings) {
    return settings.container >= 0 ? settings.container : VideoContainerOf(settings.outputPath);
}

// Refuses only one case: a stream with a container that cannot be streamed. Folders and other
// unsuitable targets pass here, so true does not mean that the output can be opened.
bool FfmpegPipe::AcceptsVideo(const std::string& outputPath, int container, std::string& why) {
    OutputTarget target = OutputFile::Resolve(outputPath);
    if (target.kind != OutputTarget::Stream || CanStream(container)) return true;
    why = "Cannot write " + std::string(VideoContainerTitle(container)) + " video to " +
          outputPath + ", which is " + target.reason + ": " + VideoContainerTitle(container) +
          " cannot be streamed (its index is written last); Matroska (.mkv or --container mkv) "
          "and WebM (.webm or --container webm) can";
    return false;
}

bool FfmpegPipe::IsInstalled() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    // The <= lets an empty last entry count: "/usr/bin:" has 9 characters, the second round starts
    // at 9 and looks in the working folder.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry means the working folder.
        std::string folder = end > start ? folders.substr(start, end - start) : ".";
        if (access((folder + "/" + Program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// ffmpeg applies options to the next file named, so the order matters: each input's options stand
// before its -i, and the output's options stand before destination, which comes last.
std::vector<std::string> FfmpegPipe::Arguments(const VideoSettings& settings,
                                               const std::string& destination) {
    // Raw video has no header, so pixel format, size and rate must be told. At 1280x720, rgb24
    // makes each frame 1280 * 720 * 3 = 2764800 bytes. -y is needed because standard input carries
    // pixels and cannot answer a question about overwriting.
    std::vector<std::string> arguments = {
        "-hide_banner",
        "-loglevel",
        "error",
        "-nostats",
        "-y",
        "-f",
        "rawvideo",
        "-pix_fmt",
        "rgb24",
        "-video_size",
        std::to_string(settings.widthPx) + "x" + std::to_string(settings.heightPx),
        "-framerate",
        std::to_string(settings.framesPerSecond),
        "-i",
        "pipe:0"};
    bool withAudio = !settings.audioPath.empty();
    if (withAudio) {
        // Placed before the music's -i, -ss seeks in the music alone: a start of 2 seconds becomes
        // "2.000000". The -t below likewise limits how much music is read, so a long track does
        // not outlast the frames.
        if (settings.audioStartSeconds > 0.0) {
            char start[32];
            std::snprintf(start, sizeof(start), "%.6f", settings.audioStartSeconds);
            arguments.insert(arguments.end(), {"-ss", start});
        }
        char duration[32];
        std::snprintf(duration, sizeof(duration), "%.6f", settings.durationSeconds);
        // "file:" keeps a name with a colon from being read as a protocol.
        arguments.insert(arguments.end(), {"-t", duration, "-i", "file:" + settings.audioPath});
    }
    // The streams are chosen by hand: video from the frames, sound from the music. A cover picture
    // inside the music file can then not be picked as the video.
    arguments.insert(arguments.end(), {"-map", "0:v:0"});
    if (withAudio) arguments.insert(arguments.end(), {"-map", "1:a:0"});
    int container = ContainerOf(settings);
    for (const std::string& argument : VideoCodecArguments(container))
        arguments.push_back(argument);
    if (withAudio)
        for (const std::string& argument : AudioCodecArguments(container))
            arguments.push_back(argument);
    // Neither an unfinished file's name nor a pipe tells the container.
    if (const char* muxer = MuxerName(container)) arguments.insert(arguments.end(), {"-f", muxer});
    arguments.push_back(destination);
    return arguments;
}

// Past the first check, a failure leaves no child, no open pipe end and no output behind.
bool FfmpegPipe::Start(const VideoSettings& settings) {
    if (child > 0) {
        LOG_ERROR("ffmpeg is already running");
        return false;
    }
    std::string refusal;
    if (!AcceptsVideo(settings.outputPath, ContainerOf(settings), refusal)) {
        LOG_ERROR("%s", refusal.c_str());
        return false;
    }
    output = std::make_unique<OutputFile>(settings.outputPath);
    if (!output->Open()) {
        LOG_ERROR("%s", output->Error().c_str());
        output.reset();
        return false;
    }
    int fds[2];
    // Close-on-exec keeps the writing end out of ffmpeg. If ffmpeg held a copy, it would never see
    // the end of its own input.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        LOG_ERROR("Cannot make a pipe to ffmpeg: %s", std::strerror(errno));
        output.reset();
        return false;
    }
    // A stream is handed to ffmpeg as its standard output; a file is written by name.
    bool toStream = output->IsStream();
    std::vector<std::string> arguments =
        Arguments(settings, toStream ? "pipe:1" : "file:" + output->WritePath());
    // argv points into the strings of arguments, so that vector must stay unchanged until the
    // spawn is done.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(Program));
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe's reading end becomes ffmpeg's standard input; dup2 clears close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    if (toStream)
        posix_spawn_file_actions_adddup2(&actions, fileno(output->Stream()), STDOUT_FILENO);
    // Out of the terminal's process group: Ctrl-C stops the export, which then
    // ends the video properly; ffmpeg would otherwise quit in the middle.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group numbered by its own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    // posix_spawnp returns the error number instead of setting errno, and on failure leaves child
    // unspecified, hence the reset to -1 below.
    int result = posix_spawnp(&child, Program, &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // Only ffmpeg may hold the reading end. With a copy open here, writing after ffmpeg quit would
    // fill the pipe and block instead of failing.
    close(fds[0]);
    if (result != 0) {
        child = -1;
        close(fds[1]);
        output.reset();
        LOG_ERROR("Cannot start %s: %s (install Debian's ffmpeg package)", Program,
                  std::strerror(result));
        return false;
    }
    inputFd = fds[1];
    widthPx = settings.widthPx;
    heightPx = settings.heightPx;
    outputPath = settings.outputPath;
    InterruptSignals::SetAbortCleanup(child, toStream ? std::string() : output->WritePath());
    // A write after ffmpeg quit must fail with EPIPE, not end this process.
    struct sigaction ignore = {};
    // Set after the spawn, because an ignored signal stays ignored across exec and ffmpeg would
    // inherit it.
    ignore.sa_handler = SIG_IGN;
    brokenPipeIgnored = sigaction(SIGPIPE, &ignore, &previousBrokenPipe) == 0;
    LOG_INFO("Encoding %s with %s", settings.outputPath.c_str(), Program);
    return true;
}

// Frames must come in order: the number serves only the messages and is not sent. A false result
// leaves the encoder running until Finish or the destructor ends it.
bool FfmpegPipe::WriteFrame(int64_t frame, const RgbImage& image) {
    if (inputFd < 0) {
        LOG_ERROR("ffmpeg is not running");
        return false;
    }
    // ffmpeg cuts the stream into frames by byte count alone, so one picture of another size would
    // shift all that follow.
    if (!image.IsWellFormed() || image.widthPx != widthPx || image.heightPx != heightPx) {
        LOG_ERROR("Frame %lld is %d x %d, the video %d x %d", static_cast<long long>(frame),
                  image.widthPx, image.heightPx, widthPx, heightPx);
        return false;
    }
    if (WriteAll(image.pixels.data(), image.pixels.size())) return true;
    LOG_ERROR("ffmpeg stopped reading at frame %lld: %s", static_cast<long long>(frame),
              std::strerror(errno));
    return false;
}

// A pipe may take only part of a buffer: if 65536 of 2764800 bytes go, the loop continues with the
// other 2699264. On failure errno is left for the caller's message.
bool FfmpegPipe::WriteAll(const uint8_t* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = write(inputFd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// Only an exit status of 0 leads to a commit, and only once ffmpeg has ended and written its last
// bytes. A second call returns false, as no child is left.
bool FfmpegPipe::Finish() {
    if (child <= 0) return false;
    if (!EndEncoder()) {
        RemoveUnfinished();
        return false;
    }
    bool committed = output->Commit();
    if (!committed) LOG_ERROR("%s", output->Error().c_str());
    output.reset();
    return committed;
}

void FfmpegPipe::RemoveUnfinished() {
    if (!output) return;
    // The path is copied before output is reset, because it is needed afterwards to see whether
    // the file has really gone. The message appears only if there was a file and it was removed.
    std::string unfinished = output->IsStream() ? std::string() : output->WritePath();
    bool existed = !unfinished.empty() && access(unfinished.c_str(), F_OK) == 0;
    output.reset();  // abandoned: the unfinished file goes
    if (existed && access(unfinished.c_str(), F_OK) != 0)
        LOG_ERROR("The video %s was not made; removed its unfinished file %s", outputPath.c_str(),
                  unfinished.c_str());
}

// The pipe must be closed before the wait: ffmpeg waits for the end of its input, so the other
// order would leave both processes waiting for each other.
bool FfmpegPipe::EndEncoder() {
    // End of input: ffmpeg encodes what it holds and writes the file's index.
    if (inputFd >= 0) close(inputFd);
    inputFd = -1;
    int status = 0;
    pid_t waited;
    do waited = waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    // Once waited for, the pid may be given to another process, so it is forgotten here and in the
    // abort cleanup.
    child = -1;
    InterruptSignals::ClearAbortCleanup();
    RestoreBrokenPipeSignal();
    if (waited < 0) {
        LOG_ERROR("Cannot wait for ffmpeg: %s", std::strerror(errno));
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (WIFSIGNALED(status)) LOG_ERROR("ffmpeg was ended by signal %d", WTERMSIG(status));
    else LOG_ERROR("ffmpeg failed with exit status %d", WEXITSTATUS(status));
    return false;
}

// The flag limits this to a handler that Start really replaced, and makes a repeated call do
// nothing.
void FfmpegPipe::RestoreBrokenPipeSignal() {
    if (brokenPipeIgnored) sigaction(SIGPIPE, &previousBrokenPipe, nullptr);
    brokenPipeIgnored = false;
}
