/*
 * Measures how long the frames of a production take to render and reports the times as a table
 * and, on request, as CSV. RunBenchmarkCommand parses the arguments, enters the production's
 * folder, opens a headless window and a session, and hands over to Benchmark. That picks the
 * frames, draws some untimed ones to warm up, lets TimeFrames measure the range and prints the
 * report. Rendering goes to an off-screen target that must stay alive while the session's render
 * targets point at it.
 */
#include "commands/BenchmarkCommand.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/CommandLine.h"
#include "app/NumberArguments.h"
#include "app/ProductionSession.h"
#include "commands/BenchmarkReport.h"
#include "export/FrameSchedule.h"
#include "platform/SdlWindow.h"
#include "render/EngineServices.h"
#include "render/FrameProfiler.h"
#include "render/OffscreenTarget.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTargets.h"
#include "system/DebugOutput.h"
#include "system/Logger.h"
#include "system/OutputFile.h"

namespace {

using Clock = std::chrono::steady_clock;

// The duration is floating point, so fractions of a millisecond are kept.
double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Times every frame of range; frames.size() == range.Count() afterwards.
std::vector<BenchmarkFrame> TimeFrames(ProductionSession& session, const FrameSchedule& schedule,
                                       FrameRange range, FrameProfiler& profiler,
                                       double& elapsedMs) {
    std::vector<BenchmarkFrame> frames(static_cast<size_t>(range.Count()));
    std::vector<Clock::time_point> starts;
    // One start per frame plus the end of the last. Reserving them here keeps the timed loop from
    // reallocating the list.
    starts.reserve(frames.size() + 1);
    profiler.Activate();
    for (int64_t frame = range.first; frame < range.end; ++frame) {
        const float beat = schedule.TimeInBeats(frame);
        starts.push_back(Clock::now());
        profiler.BeginFrame(beat);
        session.RenderFrame(beat);
        profiler.EndFrame();
        // Frames are stored from 0 while the schedule's numbers begin at range.first: with a range
        // from 120, frame 123 goes to element 3.
        frames[static_cast<size_t>(frame - range.first)].beat = beat;
    }
    // The last frame ends when the GPU has done it; only after the timed frames.
    EngineServices::openGL->Finish();
    starts.push_back(Clock::now());
    // Taken before the profiler is drained, so collecting its results does not count as rendering
    // time.
    elapsedMs = MillisecondsBetween(starts.front(), starts.back());
    profiler.Drain();
    profiler.Deactivate();
    // Results are matched by frame number rather than by position, so a frame whose times were
    // lost does not shift the others. Such a frame keeps its default times.
    for (FrameTimes& times : profiler.TakeFinished())
        if (times.number < frames.size()) frames[times.number].times = std::move(times);
    // The CPU runs ahead of the GPU: a frame lasts until the next one starts or,
    // when the GPU took longer over it, as long as the GPU took.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i].frameMs =
            std::max(MillisecondsBetween(starts[i], starts[i + 1]), frames[i].times.gpuMs);
    return frames;
}

// Needs an open session and leaves closing it to the caller. The off-screen target is a local
// built on the engine's services, so it is gone before the caller closes the session and destroys
// them.
int Benchmark(const BenchmarkOptions& options, ProductionSession& session) {
    OffscreenTarget screen(*EngineServices::openGL, *EngineServices::gpuResources, options.widthPx,
                           options.heightPx);
    if (!screen.IsComplete()) {
        LOG_ERROR("Cannot render at %d x %d: the off-screen target is incomplete", options.widthPx,
                  options.heightPx);
        return ExitStatus::Failure;
    }
    const Playback& playback = session.Current();
    FrameSchedule schedule(options.framesPerSecond, playback.beatsPerMinute,
                           playback.lengthInBeats);
    if (!schedule.Check()) return ExitStatus::Failure;
    // Both ends are optional. The range is half open: first is drawn and end is not.
    const FrameRange range = schedule.Range(options.fromBeat, options.toBeat);
    if (range.Count() == 0) {
        LOG_ERROR("No frame of the movie (%g beats) lies in the range from beat %g to beat %g",
                  playback.lengthInBeats, options.fromBeat.value_or(0.0f),
                  options.toBeat.value_or(playback.lengthInBeats));
        return ExitStatus::Failure;
    }

    std::unique_ptr<OutputFile> csv;
    // Opened before any frame is drawn, so a path that cannot be written fails at once and not
    // after the whole measurement.
    if (!options.csvPath.empty()) {
        csv = std::make_unique<OutputFile>(options.csvPath);
        if (!csv->Open()) {
            LOG_ERROR("Cannot write %s: %s", options.csvPath.c_str(), csv->Error().c_str());
            return ExitStatus::Failure;
        }
    }

    RenderTargets& targets = session.Targets();
    targets.screenFrameBuffer = screen.FrameBuffer();
    // Programs link, textures settle and the driver's caches fill before timing starts.
    for (int64_t i = 0; i < BenchmarkOptions::WarmUpFrames; ++i)
        session.RenderFrame(schedule.TimeInBeats(range.first + i % range.Count()));
    // Waits for the warm-up's GPU work, which would otherwise run into the first timed frame.
    EngineServices::openGL->Finish();

    FrameProfiler profiler;
    double elapsedMs = 0.0;
    std::vector<BenchmarkFrame> frames = TimeFrames(session, schedule, range, profiler, elapsedMs);
    targets.screenFrameBuffer = 0;  // the target goes before the render targets

    std::printf(
        "%lld frames of %d x %d from beat %g to beat %g, %d frames per second of movie "
        "time\n",
        static_cast<long long>(range.Count()), options.widthPx, options.heightPx,
        schedule.TimeInBeats(range.first), schedule.TimeInBeats(range.end - 1),
        options.framesPerSecond);
    if (profiler.DroppedFrames() > 0)
        LOG_WARNING("%llu frames lost their GPU times: the driver was slower than the ring is deep",
                    static_cast<unsigned long long>(profiler.DroppedFrames()));
    // Takes over the frames, so the vector must not be used after this line.
    BenchmarkReport report(profiler.Spans(), std::move(frames), elapsedMs);
    // The table is printed before the CSV is written, so a failed write loses the file but not the
    // results on screen.
    std::fputs(report.Table().c_str(), stdout);
    std::fflush(stdout);
    if (csv) {
        const std::string text = report.Csv();
        // The file counts as written only when both steps succeed; Commit is not tried after a
        // failed Write.
        if (!csv->Write(text.data(), text.size()) || !csv->Commit()) {
            LOG_ERROR("Cannot write %s: %s", options.csvPath.c_str(), csv->Error().c_str());
            return ExitStatus::Failure;
        }
        LOG_INFO("Wrote one row per frame to %s", options.csvPath.c_str());
    }
    return ExitStatus::Success;
}

}  // namespace

bool ParseBenchmarkOptions(const std::vector<std::string>& arguments, BenchmarkOptions& options,
                           std::string& error) {
    // Starts from the defaults, so nothing that options held before the call survives. After a
    // false return it may be partly filled.
    options = BenchmarkOptions();
    bool folderGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Quality options are tried first, and a parsed one has already moved i to its value. The
        // loop's own step then goes past it.
        QualityParse quality = ParseQualityOption(arguments, i, options.quality, error);
        if (quality == QualityParse::Invalid) return false;
        if (quality == QualityParse::Parsed) continue;
        const bool takesValue = argument == "--size" || argument == "--fps" ||
                                argument == "--from" || argument == "--to" || argument == "--csv";
        if (takesValue) {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return false;
            }
            // The next argument is taken as the value whatever it looks like, even when it starts
            // with "-". An option given twice keeps its last value.
            const std::string& value = arguments[++i];
            // Checks against a fixed limit only, as no OpenGL driver is available yet; the
            // driver's own limit is tested in RunBenchmarkCommand.
            if (argument == "--size" &&
                !ParseSizeArgument(value, MaxSidePx, options.widthPx, options.heightPx)) {
                error = "Invalid size \"" + value + "\": expected WxH, each from 1 to " +
                        std::to_string(MaxSidePx) + " pixels, e.g. 1280x720";
                return false;
            }
            if (argument == "--fps" &&
                !ParseWholeArgument(value, 1, BenchmarkOptions::MaxFramesPerSecond,
                                    options.framesPerSecond)) {
                error = "Invalid frame rate \"" + value + "\": expected a whole number from 1 to " +
                        std::to_string(BenchmarkOptions::MaxFramesPerSecond);
                return false;
            }
            // Both options share one call, with the name choosing which bound is filled. The other
            // stays unset, which means no limit on that side.
            if ((argument == "--from" || argument == "--to") &&
                !ParseBeatArgument(value,
                                   argument == "--from" ? options.fromBeat : options.toBeat)) {
                error = "Invalid beat \"" + value + "\" for " + argument +
                        ": expected a finite number, e.g. 16.5";
                return false;
            }
            if (argument == "--csv") {
                if (value.empty()) {
                    error = "--csv needs a file name";
                    return false;
                }
                options.csvPath = value;
            }
            continue;
        }
        // A lone "-" has size 1 and so passes as a folder name.
        if (argument.size() > 1 && argument[0] == '-') {
            error = "Unknown option \"" + argument + "\"";
            return false;
        }
        // A flag is used rather than a look at productionFolder, so the check does not depend on
        // that member's default.
        if (folderGiven) {
            error = "More than one FOLDER: \"" + options.productionFolder + "\" and \"" + argument +
                    "\"";
            return false;
        }
        if (argument.empty()) {
            error = "FOLDER is empty";
            return false;
        }
        options.productionFolder = argument;
        folderGiven = true;
    }
    // Compared only when both bounds are given. Equal beats are refused too, since --to is
    // exclusive: from 8 to 8 holds no frame.
    if (options.fromBeat && options.toBeat && !(*options.fromBeat < *options.toBeat)) {
        // Large enough: the fixed words take under 50 characters, and %g prints at most 13 for
        // each number.
        char text[96];
        std::snprintf(text, sizeof(text), "Invalid range: --from %g is not before --to %g",
                      *options.fromBeat, *options.toBeat);
        error = text;
        return false;
    }
    return true;
}

std::string BenchmarkUsage() {
    return std::string(
               "Usage: cadence benchmark [FOLDER] [--size WxH] [--fps N] [--from B] [--to B]\n"
               "                         [quality options] [--csv FILE]\n"
               "Renders the frames of the production in FOLDER (default: the working folder)\n"
               "at fixed beat steps as fast as the driver allows (no music, no display\n"
               "needed; a few warm-up frames first) and prints each render pass's median,\n"
               "95th percentile and worst GPU and CPU time and its share of the frame, then\n"
               "frames per second and the frame time's median, 95th percentile and worst.\n"
               "  --size WxH  render size in pixels (default 1280x720)\n"
               "  --fps N     frames per second of movie time stepped through (default 60)\n"
               "  --from B    only frames at beat B or later\n"
               "  --to B      only frames before beat B\n"
               "  --csv FILE  write one row per frame: beat, frame time, one column per pass\n"
               "FILE is relative to the working folder, not to FOLDER.\n"
               "Quality options:\n") +
           QualityUsage() +
           "Example:\n"
           "  cadence benchmark production --size 640x360 --csv times.csv\n";
}

// The order of the steps matters: the CSV path is resolved before the folder changes, and the
// window is opened before the driver is asked for its limit.
int RunBenchmarkCommand(const std::vector<std::string>& arguments) {
    DebugOutput::Install();
    BenchmarkOptions options;
    std::string error;
    if (!ParseBenchmarkOptions(arguments, options, error))
        return ReportUsageError("benchmark", error, BenchmarkUsage());
    // Has to come before EnterProductionFolder, or a relative FILE would end up below FOLDER.
    options.csvPath = PathFromWorkingFolder(options.csvPath);
    if (!EnterProductionFolder(options.productionFolder)) return ExitStatus::Failure;

    SdlWindow window;
    if (!window.Open(WindowMode::Headless)) return ExitStatus::Failure;
    const int maxSidePx = OpenGLAPI::MaxRenderSide();
    if (options.widthPx > maxSidePx || options.heightPx > maxSidePx) {
        LOG_ERROR("Invalid size %dx%d: this OpenGL driver renders at most %d pixels a side",
                  options.widthPx, options.heightPx, maxSidePx);
        return ExitStatus::Failure;
    }
    // The documents live until the process ends, and stay reachable until then.
    static ProductionSession session;
    // The session keeps these settings for its next Open, so they must be set before it. Its
    // folder is left empty, which means the working folder, by now the production's.
    session.SetQuality(options.quality.Resolve());
    const Vec2 renderSize(static_cast<float>(options.widthPx),
                          static_cast<float>(options.heightPx));
    // Stays Failure unless Benchmark runs and returns something else, so both branches can share
    // the Close below.
    int status = ExitStatus::Failure;
    if (!session.Open(renderSize, window)) {
        LOG_ERROR("Cannot benchmark: the production in this folder could not be loaded");
    } else {
        // Passes without a program draw nothing: the times say so, and the log says why.
        ProductionSession::ReportPassesWithoutProgram();
        status = Benchmark(options, session);
    }
    // Closed by hand, and after a failed Open as well, because the session is static and would
    // otherwise outlive the local window and be taken down without it.
    session.Close();
    return status;
}
