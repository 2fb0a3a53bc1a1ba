#include "app/Player.h"

#include <cstdio>

#include "app/BeatClock.h"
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
               "Usage: cadence [quality options]\n"
               "Plays the production in the working folder full-screen.\n") +
           QualityUsage();
}

int RunPlayer(const std::vector<std::string>& arguments) {
    DebugOutput::Install();
    QualityOptions quality;
    for (size_t index = 0; index < arguments.size(); ++index) {
        if (arguments[index] == "--help" || arguments[index] == "-h") {
            std::fputs(PlayerUsage().c_str(), stdout);
            return 0;
        }
        std::string error;
        QualityParse parsed = ParseQualityOption(arguments, index, quality, error);
        if (parsed == QualityParse::NotQuality)
            error = "Unknown option \"" + arguments[index] + "\"";
        if (parsed != QualityParse::Parsed) {
            LOG_ERROR("%s", error.c_str());
            std::fputs(PlayerUsage().c_str(), stderr);
            return 1;
        }
    }

    TerminationSignals::Install();  // before SDL starts, which would install its own
    // The documents live until the process ends, and stay reachable until then.
    static ProductionSession session;
    SdlAudio audio;
    audio.ReportDevices();
    audio.Open();
    audio.LoadMusic(System::ToWide(session.MusicPath()).c_str());

    SdlWindow window;
    if (!window.Open()) {
        LOG_ERROR("Cannot play: no full-screen window with an OpenGL 4.3 context");
        return 1;
    }

    session.SetQuality(quality.Resolve());
    bool started = session.Open(Vec2{window.Width(), window.Height()}, window);
    if (started) {
        ProductionSession::ReportPassesWithoutProgram();
        Play(window, audio, session);
    }
    session.Close();
    audio.Close();
    return started ? 0 : 1;
}
