// cadence-gl-calls: renders frames of the production in the working folder
// through the tests' real-call recorder and reports the OpenGL work: shader
// compiles and program links at start-up, distinct programs, calls per frame
// and the calls per frame that set a value already in effect, by name. Run by
// bench/gl-calls.
//
//   cadence-gl-calls [--size WxH] [--frames N] [quality options]
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/NumberArguments.h"
#include "app/ProductionSession.h"
#include "app/QualityOptions.h"
#include "platform/SdlWindow.h"
#include "render/EngineServices.h"
#include "render/GpuResourceManager.h"
#include "render/OffscreenTarget.h"
#include "render/OpenGLAPI.h"
#include "render/ProgramCache.h"
#include "render/RenderTargets.h"
#include "scene/MovieNode.h"
#include "support/GLCallLog.h"
#include "support/RedundantCalls.h"
#include "system/DebugOutput.h"

namespace {

// Turns the command line into Settings, starts the production in a hidden window while a call log
// listens, then draws sample frames into an offscreen target and averages what the log holds. The
// one log serves two phases: CountOf reads the start-up calls from it first, and the frame loop
// then clears it for each sample. Bad options, a window that does not open or a failed start end
// with status 1. Once the session exists, both outcomes pass through its Close.
struct Settings {
    int widthPx = 320;
    int heightPx = 180;
    int frames = 12;
    QualityOptions quality;
};

// Quality options are tried first; what they do not claim falls through to --size and --frames. A
// missing or malformed value, such as a trailing "--frames", fails its condition and so ends at
// the usage text. On false, settings may already be partly changed.
bool ParseSettings(const std::vector<std::string>& arguments, Settings& settings) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string error;
        QualityParse quality = ParseQualityOption(arguments, i, settings.quality, error);
        if (quality == QualityParse::Parsed) continue;
        if (quality == QualityParse::Invalid) {
            std::fprintf(stderr, "cadence-gl-calls: %s\n", error.c_str());
            return false;
        }
        if (i + 1 < arguments.size() && arguments[i] == "--size" &&
            ParseSizeArgument(arguments[i + 1], MaxSidePx, settings.widthPx, settings.heightPx)) {
            // Steps over the value; the loop's own increment steps over the option name.
            ++i;
            continue;
        }
        if (i + 1 < arguments.size() && arguments[i] == "--frames" &&
            (settings.frames = std::atoi(arguments[i + 1].c_str())) > 0) {
            ++i;
            continue;
        }
        std::fprintf(stderr,
                     "Usage: cadence-gl-calls [--size WxH] [--frames N] [quality options]\n%s",
                     QualityUsage());
        return false;
    }
    return true;
}

size_t CountOf(const std::vector<std::string>& calls, const char* function) {
    size_t count = 0;
    // The bracket ends the name, so that "glUniform1f" does not also count "glUniform1fv".
    const std::string prefix = std::string(function) + "(";
    // rfind from position 0 can match only at the start of the call; the comparison adds 1 or 0.
    for (const std::string& call : calls) count += call.rfind(prefix, 0) == 0;
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!ParseSettings(std::vector<std::string>(argv + 1, argv + argc), settings)) return 1;
    DebugOutput::Install();
    SdlWindow window;
    if (!window.Open(WindowMode::Hidden)) return 1;

    GLCallLog log;  // from before start-up, to count its compiles and links
    ProductionSession session;
    session.SetQuality(settings.quality.Resolve());
    const bool started =
        session.Open(Vec2(float(settings.widthPx), float(settings.heightPx)), window);
    const Playback& playback = session.Current();
    int status = 1;
    if (started) {
        const ProgramCache& programs = EngineServices::openGL->Programs();
        std::printf(
            "start-up: %zu shader compiles, %zu program links, %zu distinct programs for %d passes\n",
            CountOf(log.Calls(), "glCompileShader"), CountOf(log.Calls(), "glLinkProgram"),
            programs.ProgramCount(), programs.UserCount());

        OffscreenTarget screen(*EngineServices::openGL, *EngineServices::gpuResources,
                               settings.widthPx, settings.heightPx);
        // The window is hidden, so the production's screen output goes to this target instead.
        playback.renderTargets->screenFrameBuffer = screen.FrameBuffer();
        // Each measured frame follows a frame 1/60 s earlier, as when playing.
        const float frameBeats = playback.beatsPerMinute / 60.0f / 60.0f;
        size_t totalCalls = 0, totalRedundant = 0;
        std::map<std::string, size_t> redundantByName;
        for (int frame = 0; frame < settings.frames; ++frame) {
            // The middle of each of N equal parts: with 12 frames over 120 beats, 5, 15 and so on
            // to 115.
            const float beat = (frame + 0.5f) / settings.frames * playback.lengthInBeats;
            log.Clear();
            session.RenderFrame(beat - frameBeats);
            // Calls before this index belong to the lead-in frame. They stay in the log handed to
            // FindRedundantCalls, but the call total leaves them out.
            const size_t from = log.Calls().size();
            session.RenderFrame(beat);
            RedundantCalls redundant = FindRedundantCalls(log.Calls(), from);
            totalCalls += log.Calls().size() - from;
            totalRedundant += redundant.total;
            for (const auto& entry : redundant.byFunction)
                redundantByName[entry.first] += entry.second;
            // With CADENCE_GL_CALLS_SHOW set, each redundant call with the calls before it.
            if (std::getenv("CADENCE_GL_CALLS_SHOW"))
                for (size_t index : redundant.indices) {
                    std::printf("redundant at beat %g:\n", beat);
                    // Up to 12 calls of context, which can reach back into the lead-in frame. The
                    // test keeps the unsigned index from wrapping: index 5 prints 0 to 5, index 40
                    // prints 28 to 40.
                    for (size_t i = index > 12 ? index - 12 : 0; i <= index; ++i)
                        std::printf("  %s\n", log.Calls()[i].c_str());
                }
        }
        // A double, so that the averages keep their fraction: 30 calls over 12 frames give 2.5.
        const double frames = settings.frames;
        std::printf("frames: %d at %dx%d; per frame: %.1f calls, %.1f redundant\n", settings.frames,
                    settings.widthPx, settings.heightPx, totalCalls / frames,
                    totalRedundant / frames);
        for (const auto& entry : redundantByName)
            std::printf("  redundant %-28s %.1f per frame\n", entry.first.c_str(),
                        entry.second / frames);
        // screen is destroyed at the end of this block, so its framebuffer must not stay set while
        // the session closes.
        playback.renderTargets->screenFrameBuffer = 0;
        status = 0;
    }
    session.Close();
    return status;
}
