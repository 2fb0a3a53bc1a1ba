#pragma once
// The export's command line (after "cadence export", or "cadence-export"):
//   [FOLDER] [--size WxH] [--fps N] [--beat B] [--from B] [--to B] [--keep-going]
//   [--container mp4|mkv|webm] [quality options] OUTPUT
// (quality options: app/QualityOptions.h)
// Parsing only checks the text; whether OUTPUT can be written is found out
// when the export prepares it.
#include <optional>
#include <string>
#include <vector>

#include "app/QualityOptions.h"

enum class OutputKind {
    SinglePng,    // --beat: one frame, one PNG file
    FrameFolder,  // a folder of frame_000000.png, frame_000001.png, ...
    Video,        // ".mp4", ".mkv" or ".webm", encoded by ffmpeg
};

struct ExportOptions {
    static constexpr int DefaultWidthPx = 1280;
    static constexpr int DefaultHeightPx = 720;
    static constexpr int DefaultFramesPerSecond = 60;
    static constexpr int MaxFramesPerSecond = 1000;

    int widthPx = DefaultWidthPx;
    int heightPx = DefaultHeightPx;
    int framesPerSecond = DefaultFramesPerSecond;
    std::optional<float> beat;  // --beat: the one frame's time in beats
    // A part of the movie: frames at fromBeat or later and before toBeat.
    std::optional<float> fromBeat;
    std::optional<float> toBeat;
    std::string productionFolder;  // FOLDER, when given before OUTPUT; empty: the working folder
    std::string output;            // "-": standard output
    int container = -1;  // --container: a VideoContainer, for any OUTPUT; -1: by OUTPUT's ending
    OutputKind kind = OutputKind::FrameFolder;
    bool keepGoing = false;  // --keep-going: export even when passes have no program
    bool showHelp = false;   // --help: print the usage and stop
    QualityOptions quality;  // --anisotropy, --shadow-size, --samples, --quality
};

struct ParseResult {
    bool ok = false;
    std::string error;  // why parsing failed, one line, when not ok
};

// Reads the arguments after the program's name.
ParseResult ParseExportOptions(const std::vector<std::string>& arguments, ExportOptions& options);

// The kind of output a path asks for, by its ending (without --beat).
OutputKind OutputKindOf(const std::string& output);

// The container of a video export: the one named with --container, or OUTPUT's ending's.
int VideoContainerFor(const ExportOptions& options);

// The help: usage, options and examples, several lines ending in a newline.
const char* ExportUsage();
