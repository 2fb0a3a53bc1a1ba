#include "export/ExportTool.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/Playback.h"
#include "app/ProductionFiles.h"
#include "app/StartUp.h"
#include "export/ExportOptions.h"
#include "export/FfmpegPipe.h"
#include "export/FrameStepper.h"
#include "export/MovieFrameSource.h"
#include "export/PngEncoder.h"
#include "export/PngFolderWriter.h"
#include "platform/SdlWindow.h"
#include "render/EngineServices.h"
#include "render/OffscreenTarget.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTargets.h"
#include "system/DebugOutput.h"
#include "system/Logger.h"

namespace {


// The folder a file will be made in must exist and take new files.
bool CanCreateFile(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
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
    case OutputKind::SinglePng:
        return CanCreateFile(options.output);
    case OutputKind::FrameFolder:
        return PngFolderWriter::Prepare(options.output);
    case OutputKind::Video:
        if (!FfmpegPipe::IsInstalled()) {
            LOG_ERROR("Cannot make a video: %s is not in PATH (install Debian's ffmpeg package)",
                      FfmpegPipe::Program);
            return false;
        }
        return CanCreateFile(options.output);
    }
    return false;
}

bool ExportStill(const ExportOptions& options, FrameSource& source) {
    RgbImage image;
    if (!source.Render(options.beat, image)) return false;
    if (!PngEncoder::Write(image, options.output)) return false;
    LOG_INFO("Wrote the frame at beat %g to %s", options.beat, options.output.c_str());
    return true;
}

bool ExportSequence(const ExportOptions& options, const Playback& playback, FrameSource& source) {
    FrameSchedule schedule(options.framesPerSecond, playback.beatsPerMinute,
                           playback.lengthInBeats);
    if (!schedule.Check()) return false;
    LOG_INFO("Exporting %lld frames of %d x %d at %d frames per second to %s",
             static_cast<long long>(schedule.FrameCount()), options.widthPx, options.heightPx,
             options.framesPerSecond, options.output.c_str());

    std::unique_ptr<FrameWriter> writer;
    if (options.kind == OutputKind::Video) {
        VideoSettings settings;
        settings.outputPath = options.output;
        settings.widthPx = options.widthPx;
        settings.heightPx = options.heightPx;
        settings.framesPerSecond = options.framesPerSecond;
        settings.durationSeconds = schedule.DurationInSeconds();
        if (access(ProductionFiles::Music, R_OK) == 0)
            settings.audioPath = ProductionFiles::Music;
        else
            LOG_WARNING("No %s: the video will be silent", ProductionFiles::Music);
        auto pipe = std::make_unique<FfmpegPipe>();
        if (!pipe->Start(settings)) return false;
        writer = std::move(pipe);
    } else {
        writer = std::make_unique<PngFolderWriter>(options.output);
    }

    ProgressDisplay progress(schedule.FrameCount(), stderr, isatty(fileno(stderr)) == 1);
    if (!StepFrames(schedule, source, *writer, &progress)) return false;
    LOG_INFO("Exported %lld frames to %s", static_cast<long long>(schedule.FrameCount()),
             options.output.c_str());
    return true;
}

// Renders into an off-screen target standing in for the window; the start-up's
// loading screen went to the hidden window and is not part of the export.
bool Export(const ExportOptions& options, Playback& playback) {
    OffscreenTarget screen(*EngineServices::openGL, *EngineServices::gpuResources, options.widthPx,
                           options.heightPx);
    if (!screen.IsComplete()) {
        LOG_ERROR("Cannot render at %d x %d: the off-screen target is incomplete", options.widthPx,
                  options.heightPx);
        return false;
    }
    RenderTargets& targets = *playback.renderTargets;
    targets.screenFrameBuffer = screen.FrameBuffer();
    MovieFrameSource source(*playback.movie, targets, screen);
    bool written =
        options.hasBeat ? ExportStill(options, source) : ExportSequence(options, playback, source);
    targets.screenFrameBuffer = 0;  // the target goes before the render targets
    return written;
}

}  // namespace

int RunExport(const std::vector<std::string>& arguments) {
    DebugOutput::Install();
    ExportOptions options;
    ParseResult parsed = ParseExportOptions(arguments, options);
    if (!parsed.ok) {
        LOG_ERROR("%s", parsed.error.c_str());
        std::fputs(ExportUsage(), stderr);
        return 1;
    }
    if (options.showHelp) {
        std::fputs(ExportUsage(), stdout);
        return 0;
    }
    if (!PrepareOutput(options)) return 1;

    SdlWindow window;
    if (!window.Open(WindowMode::Hidden)) return 1;
    int maxSidePx = OpenGLAPI::MaxRenderSide();
    if (options.widthPx > maxSidePx || options.heightPx > maxSidePx) {
        LOG_ERROR("Invalid size %dx%d: this OpenGL driver renders at most %d pixels a side",
                  options.widthPx, options.heightPx, maxSidePx);
        return 1;
    }

    Playback playback;
    playback.quality = options.quality.Resolve();
    Vec2 renderSize(static_cast<float>(options.widthPx), static_cast<float>(options.heightPx));
    bool exported = StartUp(renderSize, window, playback);
    if (!exported)
        LOG_ERROR("Cannot export: the production in this folder could not be loaded");
    else
        exported = Export(options, playback);
    ShutDown(playback);
    playback.nodes.clear();
    return exported ? 0 : 1;
}
