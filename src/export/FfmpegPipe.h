#pragma once
// Encodes frames into a video file by running Debian's ffmpeg as a child
// process and feeding it raw RGB frames through a pipe on its standard input;
// the production's music is muxed in, cut to the video's time span. ffmpeg is
// found through PATH and reports its own problems on standard error. The
// output is an OutputFile: a file is written under a temporary name next to it
// and renamed once ffmpeg has finished it, so a file with the output's name is
// always complete, and a failed video's temporary file is removed; a named
// pipe, a device or standard output receives the video straight, which only
// a container made to be streamed allows. ffmpeg runs in a process group of
// its own: a Ctrl-C on the terminal reaches the export, which ends the input
// properly, not the encoder.
#include <sys/types.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "export/FrameWriter.h"
#include "system/OutputFile.h"

struct VideoSettings {
    std::string outputPath;  // ends in a VideoContainer's ending, or container says which
    int container = -1;      // a VideoContainer; -1: the one outputPath ends in
    int widthPx = 0;
    int heightPx = 0;
    int framesPerSecond = 0;
    std::string audioPath;           // empty: a silent video
    double durationSeconds = 0.0;    // the audio is cut to this
    double audioStartSeconds = 0.0;  // where in the music the video's first frame is
};

class FfmpegPipe : public FrameWriter {
public:
    static constexpr const char* Program = "ffmpeg";

    FfmpegPipe() = default;
    // Ends ffmpeg's input, waits for it and removes the unfinished video, if
    // Finish was not called.
    ~FfmpegPipe() override;
    FfmpegPipe(const FfmpegPipe&) = delete;
    FfmpegPipe& operator=(const FfmpegPipe&) = delete;

    // True when PATH holds an executable ffmpeg, so a missing one is known
    // before the production loads.
    static bool IsInstalled();
    // ffmpeg's arguments (without the program's name) for settings, writing
    // the video to destination ("file:PATH", or "pipe:1" for its standard output).
    static std::vector<std::string> Arguments(const VideoSettings& settings,
                                              const std::string& destination);
    // The container settings ask for.
    static int ContainerOf(const VideoSettings& settings);
    // False with the reason when the output can take no video of that
    // container: a stream (a pipe, a device, standard output) only takes one
    // that can be streamed. Opens nothing.
    static bool AcceptsVideo(const std::string& outputPath, int container, std::string& why);

    // Opens the output and starts ffmpeg; false (logged) when either fails.
    bool Start(const VideoSettings& settings);
    // False (logged) when the image does not have the video's size or ffmpeg
    // stopped reading.
    bool WriteFrame(int64_t frame, const RgbImage& image) override;
    // Ends the input and waits; when ffmpeg exits with 0 the video gets its
    // name (a stream is closed). False (logged, the unfinished file removed) otherwise.
    bool Finish() override;

private:
    bool WriteAll(const uint8_t* bytes, size_t count);
    void RestoreBrokenPipeSignal();
    // Ends the input and waits for ffmpeg; false (logged) unless it exits with 0.
    bool EndEncoder();
    void RemoveUnfinished();

    pid_t child = -1;
    int inputFd = -1;
    int widthPx = 0;
    int heightPx = 0;
    std::string outputPath;
    std::unique_ptr<OutputFile> output;
    bool brokenPipeIgnored = false;
    struct sigaction previousBrokenPipe = {};
};
