#pragma once
// "cadence benchmark": renders a production's frames at fixed beat steps as
// fast as the driver allows (no music, no waiting for a display, off-screen
// through EGL when there is none), times every span of every frame on the GPU
// and the CPU, and prints where the time goes; optionally one CSV row per
// frame. It changes no file of the production.
#include <optional>
#include <string>
#include <vector>

#include "app/QualityOptions.h"

struct BenchmarkOptions {
    static constexpr int MaxFramesPerSecond = 1000;
    static constexpr int WarmUpFrames = 3;

    std::string productionFolder;  // empty: the working folder
    int widthPx = 1280;
    int heightPx = 720;
    int framesPerSecond = 60;
    std::optional<float> fromBeat;
    std::optional<float> toBeat;
    std::string csvPath;  // empty: no CSV
    QualityOptions quality;
};

// Reads the arguments after "benchmark"; false with error set when they are wrong.
bool ParseBenchmarkOptions(const std::vector<std::string>& arguments, BenchmarkOptions& options,
                           std::string& error);

std::string BenchmarkUsage();

// Exit status 0 when the frames were timed (and the CSV written), 1 with a
// logged reason when the production cannot load, no frame lies in the range
// or the CSV cannot be written, 2 with the usage for a wrong command line.
int RunBenchmarkCommand(const std::vector<std::string>& arguments);
