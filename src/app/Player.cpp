#include "app/Player.h"

#include <cstdio>

#include "app/BeatClock.h"
#include "app/CommandLine.h"
#include "app/FrameLoop.h"
#include "app/MovieFrameRenderer.h"
#include "app/ProductionFiles.h"
#include "app/QualityOptions.h"
#include "app/StartUp.h"
#include "platform/SdlAudio.h"
#include "platform/SdlClock.h"
#include "platform/SdlWindow.h"
#include "platform/TerminationSignals.h"
#include "system/DebugOutput.h"
#include "system/Logger.h"
#include "system/System.h"

static void Play(SdlWindow& window, SdlAudio& audio, const Playback& playback) {
    audio.PlayFromStart();
    SdlClock clock;
    BeatClock beatClock(playback.beatsPerMinute, clock.NowMs());
    MovieFrameRenderer renderer(*playback.movie, *playback.renderTargets);
    FrameLoopResult result =
        RunFrameLoop(window, clock, beatClock, playback.lengthInBeats, renderer);
    LOG_INFO("Playback ended by %s after %u frames", LoopEndName(result.end),
             result.framesRendered);
    // Said again at the end, where the author looks after watching.
    ReportPassesWithoutProgram();
}

std::string PlayerUsage() {
    return std::string(
               "Usage: cadence play [FOLDER] [quality options]\n"
               "       cadence [quality options]\n"
               "Plays the production in FOLDER (default: the working folder) full-screen,\n"
               "in sync with its music, from its start to its end; Escape ends it early.\n"
               "Quality options:\n") +
           QualityUsage() +
           "Example:\n"
           "  cadence play production --quality draft\n";
}

int RunPlayer(const std::vector<std::string>& arguments) {
    DebugOutput::Install();
    QualityOptions quality;
    std::string folder;
    for (size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        std::string error;
        QualityParse parsed = ParseQualityOption(arguments, index, quality, error);
        if (parsed == QualityParse::Parsed) continue;
        if (parsed == QualityParse::NotQuality) {
            if (argument.size() > 1 && argument[0] == '-')
                error = "Unknown option \"" + argument + "\"";
            else if (!folder.empty())
                error = "More than one FOLDER: \"" + folder + "\" and \"" + argument + "\"";
            else if (argument.empty()) error = "FOLDER is empty";
            else {
                folder = argument;
                continue;
            }
        }
        return ReportUsageError("play", error, PlayerUsage());
    }
    if (!EnterProductionFolder(folder)) return ExitStatus::Failure;

    TerminationSignals::Install();  // before SDL starts, which would install its own
    SdlAudio audio;
    audio.ReportDevices();
    audio.Open();
    audio.LoadMusic(System::ToWide(ProductionFiles::Music).c_str());

    SdlWindow window;
    if (!window.Open()) {
        LOG_ERROR("Cannot play: no full-screen window with an OpenGL 4.3 context");
        return ExitStatus::Failure;
    }

    // The documents live until the process ends, and stay reachable until then.
    static Playback playback;
    playback.quality = quality.Resolve();
    bool started = StartUp(Vec2{window.Width(), window.Height()}, window, playback);
    if (started) {
        ReportPassesWithoutProgram();
        Play(window, audio, playback);
    }
    ShutDown(playback);
    audio.Close();
    playback.nodes.clear();
    return started ? ExitStatus::Success : ExitStatus::Failure;
}
