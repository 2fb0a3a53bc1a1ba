#pragma once
// Encodes frames into a video file by running Debian's ffmpeg as a child
// process and feeding it raw RGB frames through a pipe on its standard input;
// the production's music is muxed in, cut to the video's duration. ffmpeg is
// found through PATH and reports its own problems on standard error.
#include <sys/types.h>

#include <csignal>
#include <string>
#include <vector>

#include "export/FrameWriter.h"

struct VideoSettings {
    std::string outputPath;  // ends in a VideoContainer's ending
    int widthPx = 0;
    int heightPx = 0;
    int framesPerSecond = 0;
    std::string audioPath;         // empty: a silent video
    double durationSeconds = 0.0;  // the audio is cut to this
};

class FfmpegPipe : public FrameWriter {
public:
    static constexpr const char* Program = "ffmpeg";

    FfmpegPipe() = default;
    // Ends ffmpeg's input and waits for it, if Finish was not called.
    ~FfmpegPipe() override;
    FfmpegPipe(const FfmpegPipe&) = delete;
    FfmpegPipe& operator=(const FfmpegPipe&) = delete;

    // True when PATH holds an executable ffmpeg, so a missing one is known
    // before the production loads.
    static bool IsInstalled();
    // ffmpeg's arguments (without the program's name) for settings.
    static std::vector<std::string> Arguments(const VideoSettings& settings);

    // Starts ffmpeg; false (logged) when it cannot be started.
    bool Start(const VideoSettings& settings);
    // False (logged) when the image does not have the video's size or ffmpeg
    // stopped reading.
    bool WriteFrame(int64_t frame, const RgbImage& image) override;
    // Ends the input and waits; false (logged) unless ffmpeg exits with 0.
    bool Finish() override;

private:
    bool WriteAll(const uint8_t* bytes, size_t count);
    void RestoreBrokenPipeSignal();

    pid_t child = -1;
    int inputFd = -1;
    int widthPx = 0;
    int heightPx = 0;
    bool brokenPipeIgnored = false;
    struct sigaction previousBrokenPipe = {};
};
