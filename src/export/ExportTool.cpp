#include "export/ExportTool.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/CommandLine.h"
#include "app/ProductionSession.h"
#include "export/ExportOptions.h"
#include "export/FfmpegPipe.h"
#include "export/FrameStepper.h"
#include "export/InterruptSignals.h"
#include "export/MusicCheck.h"
#include "export/MovieFrameSource.h"
#include "system/PngEncoder.h"
#include "export/PngFolderWriter.h"
#include "platform/SdlWindow.h"
#include "render/EngineServices.h"
#include "render/OffscreenTarget.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTargets.h"
#include "system/DebugOutput.h"
#include "system/Logger.h"
#include "system/OutputFile.h"
#include "system/System.h"

namespace {


// The folder a file will be made in must exist and take new files. A link is
// followed: the file is made beside its target.
bool CanWriteFile(const std::string& path) {
    OutputTarget target = OutputFile::Resolve(path);
    switch (target.kind) {
        case OutputTarget::Stream: return true;
        case OutputTarget::Folder:
            LOG_ERROR("Cannot write %s: it is a folder, not a file", path.c_str());
            return false;
        case OutputTarget::Refused:
            LOG_ERROR("Cannot write %s: %s", path.c_str(), target.reason.c_str());
            return false;
        case OutputTarget::File: break;
    }
    std::filesystem::path folder = std::filesystem::path(target.path).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        LOG_ERROR("Cannot write %s: the folder %s does not exist", path.c_str(), folder.c_str());
        return false;
    }
    if (access(folder.c_str(), W_OK) != 0) {
        LOG_ERROR("Cannot write %s: the folder %s is not writable", path.c_str(), folder.c_str());
        return false;
    }
    return true;
}

// Checks what can be checked before the production loads, so a typo costs no loading time.
bool PrepareOutput(const ExportOptions& options) {
    switch (options.kind) {
        case OutputKind::SinglePng: return CanWriteFile(options.output);
        case OutputKind::FrameFolder:
            if (options.output == OutputFile::StandardOutput) {
                LOG_ERROR(
                    "Cannot write a folder of frames to standard output: export one frame with "
                    "--beat B, or a video with --container mkv or --container webm");
                return false;
            }
            return PngFolderWriter::Prepare(options.output);
        case OutputKind::Video: {
            if (!FfmpegPipe::IsInstalled()) {
                LOG_ERROR(
                    "Cannot make a video: %s is not in PATH (install Debian's ffmpeg package)",
                    FfmpegPipe::Program);
                return false;
            }
            std::string refusal;
            if (!FfmpegPipe::AcceptsVideo(options.output, VideoContainerFor(options), refusal)) {
                LOG_ERROR("%s", refusal.c_str());
                return false;
            }
            return CanWriteFile(options.output);
        }
    }
    return false;
}

bool ExportStill(const ExportOptions& options, FrameSource& source) {
    RgbImage image;
    if (!source.Render(*options.beat, image)) return false;
    if (!PngEncoder::Write(image, options.output)) return false;
    LOG_INFO("Wrote the frame at beat %g to %s", *options.beat, options.output.c_str());
    return true;
}

// The exit status of a sequence: 0 when complete, 1 on failure, 128 + the
// signal's number when a signal stopped it (what was written stays usable).
int ExportSequence(const ExportOptions& options, const ProductionSession& session,
                   FrameSource& source) {
    const Playback& playback = session.Current();
    FrameSchedule schedule(options.framesPerSecond, playback.beatsPerMinute,
                           playback.lengthInBeats);
    if (!schedule.Check()) return 1;
    FrameRange range = schedule.Range(options.fromBeat, options.toBeat);
    if (range.Count() == 0) {
        LOG_ERROR("No frame of the movie (%g beats) lies in the range from beat %g to beat %g",
                  playback.lengthInBeats, options.fromBeat.value_or(0.0f),
                  options.toBeat.value_or(playback.lengthInBeats));
        return 1;
    }
    if (options.fromBeat || options.toBeat)
        LOG_INFO(
            "Exporting frames %lld to %lld (%lld of %lld) of %d x %d at %d frames per "
            "second to %s",
            static_cast<long long>(range.first), static_cast<long long>(range.end - 1),
            static_cast<long long>(range.Count()), static_cast<long long>(schedule.FrameCount()),
            options.widthPx, options.heightPx, options.framesPerSecond, options.output.c_str());
    else
        LOG_INFO("Exporting %lld frames of %d x %d at %d frames per second to %s",
                 static_cast<long long>(schedule.FrameCount()), options.widthPx, options.heightPx,
                 options.framesPerSecond, options.output.c_str());

    std::unique_ptr<FrameWriter> writer;
    if (options.kind == OutputKind::Video) {
        VideoSettings settings;
        settings.outputPath = options.output;
        settings.container = VideoContainerFor(options);
        settings.widthPx = options.widthPx;
        settings.heightPx = options.heightPx;
        settings.framesPerSecond = options.framesPerSecond;
        // The music of the range: from its first frame's time, as long as its frames last.
        settings.audioStartSeconds = schedule.TimeInSeconds(range.first);
        settings.durationSeconds = static_cast<double>(range.Count()) / options.framesPerSecond;
        std::string reason;
        const std::string music = session.MusicPath();
        if (!System::IsReadableRegularFile(music))
            LOG_WARNING("No %s: the video will be silent", music.c_str());
        else if (!MusicCheck::Decodes(music, reason))
            LOG_WARNING("Cannot decode %s: %s; going on without music", music.c_str(),
                        reason.c_str());
        else settings.audioPath = music;
        auto pipe = std::make_unique<FfmpegPipe>();
        if (!pipe->Start(settings)) return 1;
        writer = std::move(pipe);
    } else {
        writer = std::make_unique<PngFolderWriter>(options.output);
    }

    ProgressDisplay progress(range.Count(), stderr, isatty(fileno(stderr)) == 1);
    SteppedFrames stepped = StepFrameRange(schedule, range, source, *writer, &progress,
                                           [] { return InterruptSignals::Received() != 0; });
    writer.reset();
    if (stepped.stopped) {
        int signal = InterruptSignals::Received();
        long long done = static_cast<long long>(stepped.framesDone);
        if (!stepped.finished) {
            LOG_ERROR("Interrupted after %lld of %lld frames, and %s could not be completed", done,
                      static_cast<long long>(range.Count()), options.output.c_str());
        } else if (done == 0) {
            // An encoder given no frame makes no video worth keeping; a pipe
            // or a device is never removed, and a link keeps its target.
            OutputTarget target = OutputFile::Resolve(options.output);
            if (options.kind == OutputKind::Video && target.kind == OutputTarget::File)
                std::remove(target.path.c_str());
            LOG_WARNING("Interrupted after 0 of %lld frames: nothing was written to %s",
                        static_cast<long long>(range.Count()), options.output.c_str());
        } else {
            LOG_WARNING("Interrupted after %lld of %lld frames: %s holds frames %lld to %lld", done,
                        static_cast<long long>(range.Count()), options.output.c_str(),
                        static_cast<long long>(range.first),
                        static_cast<long long>(range.first) + done - 1);
        }
        return InterruptSignals::ExitStatus(signal);
    }
    if (!stepped.complete) return 1;
    LOG_INFO("Exported %lld frames to %s", static_cast<long long>(range.Count()),
             options.output.c_str());
    return 0;
}

// Renders into an off-screen target standing in for the window; the start-up's
// loading screen went to the hidden window and is not part of the export.
int Export(const ExportOptions& options, ProductionSession& session) {
    OffscreenTarget screen(*EngineServices::openGL, *EngineServices::gpuResources, options.widthPx,
                           options.heightPx);
    if (!screen.IsComplete()) {
        LOG_ERROR("Cannot render at %d x %d: the off-screen target is incomplete", options.widthPx,
                  options.heightPx);
        return 1;
    }
    RenderTargets& targets = session.Targets();
    targets.screenFrameBuffer = screen.FrameBuffer();
    MovieFrameSource source(session, screen);
    const float length = session.Current().lengthInBeats;
    if (options.beat && !(*options.beat >= 0.0f && *options.beat <= length))
        LOG_WARNING("Beat %g is outside the movie (0 to %g beats): the frame is black",
                    *options.beat, length);
    int status = options.beat ? (ExportStill(options, source) ? 0 : 1)
                              : ExportSequence(options, session, source);
    targets.screenFrameBuffer = 0;  // the target goes before the render targets
    return status;
}

}  // namespace

int RunExport(const std::vector<std::string>& arguments) {
    DebugOutput::Install();
    // A run of frames reuses the same memory every frame; the player's policy
    // of giving large blocks back at once would pay for them again each time.
    System::KeepFreedMemory();
    ExportOptions options;
    ParseResult parsed = ParseExportOptions(arguments, options);
    if (!parsed.ok) return ReportUsageError("export", parsed.error, ExportUsage());
    if (options.showHelp) {
        std::fputs(ExportUsage(), stdout);
        return ExitStatus::Success;
    }
    if (!options.productionFolder.empty()) {
        options.output = PathFromWorkingFolder(options.output);
        if (!EnterProductionFolder(options.productionFolder)) return ExitStatus::Failure;
    }
    // A refused export leaves no output folder behind that it made itself.
    std::error_code error;
    bool outputExisted = std::filesystem::exists(options.output, error);
    if (!PrepareOutput(options)) return 1;
    // Only the export's bytes reach standard output: whatever a library prints goes to the log.
    if (options.output == OutputFile::StandardOutput) OutputFile::ReserveStandardOutput();

    // Before SDL starts, so that it leaves both signals to the export.
    InterruptSignals::Install();
    SdlWindow window;
    if (!window.Open(WindowMode::Headless)) return 1;
    int maxSidePx = OpenGLAPI::MaxRenderSide();
    if (options.widthPx > maxSidePx || options.heightPx > maxSidePx) {
        LOG_ERROR("Invalid size %dx%d: this OpenGL driver renders at most %d pixels a side",
                  options.widthPx, options.heightPx, maxSidePx);
        return 1;
    }

    // The documents live until the process ends, and stay reachable until then.
    static ProductionSession session;
    session.SetQuality(options.quality.Resolve());
    Vec2 renderSize(static_cast<float>(options.widthPx), static_cast<float>(options.heightPx));
    int status = 1;
    if (!session.Open(renderSize, window)) {
        LOG_ERROR("Cannot export: the production in this folder could not be loaded");
    } else if (int signal = InterruptSignals::Received()) {
        LOG_WARNING("Interrupted while loading: nothing was written to %s", options.output.c_str());
        status = InterruptSignals::ExitStatus(signal);
    } else if (ProductionSession::ReportPassesWithoutProgram() && !options.keepGoing) {
        LOG_INFO("Nothing exported: mend the shaders above, or export anyway with --keep-going");
        if (!outputExisted && options.kind == OutputKind::FrameFolder)
            std::filesystem::remove(options.output, error);  // only while still empty
    } else {
        status = Export(options, session);
    }
    session.Close();
    return status;
}
