/*
 * Carries the play command from its arguments to an exit status: it parses them, enters the
 * production folder, prepares audio, opens the window, then starts the session and hands it to the
 * frame loop. The order matters: the folder must be entered before the production's relative paths
 * are used, and the window must exist before the session opens, which takes its size and creates
 * GPU objects.
 */
#include "app/Player.h"

#include <cstdio>

#include "app/BeatClock.h"
#include "app/CommandLine.h"
#include "app/FrameLoop.h"
#include "app/ProductionSession.h"
#include "app/QualityOptions.h"
#include "platform/SdlAudio.h"
#include "platform/SdlClock.h"
#include "platform/SdlWindow.h"
#include "platform/TerminationSignals.h"
#include "system/DebugOutput.h"
#include "system/Logger.h"
#include "system/System.h"

static void Play(SdlWindow& window, SdlAudio& audio, ProductionSession& session) {
    audio.PlayFromStart();
    SdlClock clock;
    const Playback& playback = session.Current();
    // This clock reading becomes beat zero. It is taken right after the music is started, so the
    // time spent loading does not count towards the movie.
    BeatClock beatClock(playback.beatsPerMinute, clock.NowMs());
    FrameLoopResult result =
        RunFrameLoop(window, clock, beatClock, playback.lengthInBeats, session);
    LOG_INFO("Playback ended by %s after %u frames", LoopEndName(result.end),
             result.framesRendered);
    // Said again at the end, where the author looks after watching.
    ProductionSession::ReportPassesWithoutProgram();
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
        // An argument that is no quality option is either the folder or an error described here. A
        // result that is neither Parsed nor NotQuality skips this block and is reported with error
        // as ParseQualityOption left it.
        if (parsed == QualityParse::NotQuality) {
            // A lone "-" fails the size test, so it is taken as a folder name rather than an
            // unknown option.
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
        // A good argument has already continued the loop, so only a bad one gets here, before the
        // folder, audio or window has been touched.
        return ReportUsageError("play", error, PlayerUsage());
    }
    if (!EnterProductionFolder(folder)) return ExitStatus::Failure;

    TerminationSignals::Install();  // before SDL starts, which would install its own
    // The documents live until the process ends, and stay reachable until then.
    static ProductionSession session;
    SdlAudio audio;
    audio.ReportDevices();
    audio.Open();
    // No audio call's outcome is checked here, so start-up goes on to the window without a test
    // that music was loaded.
    audio.LoadMusic(System::ToWide(session.MusicPath()).c_str());

    SdlWindow window;
    if (!window.Open()) {
        LOG_ERROR("Cannot play: no full-screen window with an OpenGL 4.3 context");
        return ExitStatus::Failure;
    }

    // Open copies the session's quality into the playback and passes it to the services it
    // creates, so the quality has to be set first.
    session.SetQuality(quality.Resolve());
    bool started = session.Open(Vec2{window.Width(), window.Height()}, window);
    if (started) {
        ProductionSession::ReportPassesWithoutProgram();
        Play(window, audio, session);
    }
    // Runs after a failed Open too, since that can return with services already up. It must come
    // before the window is destroyed on return, because freeing GPU objects needs the OpenGL
    // context.
    session.Close();
    audio.Close();
    return started ? ExitStatus::Success : ExitStatus::Failure;
}
