// Runs the production in the working directory for a long time and samples
// what a leak would make grow: resident memory, the C heap (in use, and held
// from the system), open file descriptors and live OpenGL objects made by the
// engine (textures, buffers, programs, framebuffers, vertex array objects).
// Each sample waits for the driver to finish its queued work, so it never
// falls in the middle of a frame.
//
//   cadence-soak MINUTES [FRAMES_PER_SECOND] [WIDTHxHEIGHT]
//     Plays the movie over and over, each frame as soon as the last is drawn
//     (movie time steps by frame, not by the wall clock), the same beats in
//     every loop; samples after every loop. The last line compares the last
//     loop with the end of the first one:
//       growth X MB over N loops, GL objects +K
//
//   cadence-soak --reload-stub COUNT [WIDTHxHEIGHT]
//   cadence-soak --reload-document COUNT [WIDTHxHEIGHT]
//     Runs the preview on the production, paused at beat 0, and saves a file
//     COUNT times, alternating between two texts of it, waiting after each
//     save for the preview to apply it (the folder watch, the settling delay
//     and the reload authors get). The stub is the one the final blend pass is
//     built from, cheap to rebuild; each save of the second text builds its
//     program anew (the first text's may still be held by the loading
//     screen's passes). The document's second text ends in one more newline;
//     every save loads the document anew and replaces the old one (its passes
//     share the old one's programs). Samples after the second save (both texts
//     seen once) and then about twenty times; the last line compares the last
//     sample with the first of those twenty, as the heap settles over the
//     first few rebuilds:
//       growth X MB over N reloads, GL objects +K
//     The file is written in place and its first text put back at the end:
//     run it on a copy of the production (bench/soak does).
//
//   cadence-soak --idle SECONDS [WIDTHxHEIGHT]
//     Runs the preview on the production as an author would (default size
//     1280x720), playing for SECONDS and then paused for SECONDS with nothing
//     touched, and measures the process's own CPU time (every thread) over
//     each part, side by side:
//       playing: X % of one core over S s, N frames
//       paused: Y % of one core over S s, M frames
//     The paused part begins once the pause is shown. The last line says
//     whether the paused figure is within the bound of 2 % of one core; the
//     exit status is 1 when it is not.
//   cadence-soak --overlay SECONDS [WIDTHxHEIGHT]
//     Runs the preview on the production (default size 640x360) with every
//     editor panel open (F2, with a "Float Spline" selected for the curve
//     editor; the profiler, F3, stays closed: it measures with GPU queries), and
//     compares the time a frame takes with the overlay shown and hidden (Tab),
//     side by side, once the music lane's waveform is decoded: paused at
//     eight beats across the movie in turn, the same picture is drawn hidden
//     and shown by turns, two frames a turn and the frame after each Tab not
//     counted, until SECONDS have passed:
//       overlay hidden: X ms a frame, P ms of processor time (N frames)
//       every panel open: Y ms a frame, Q ms of processor time (N frames)
//       overlay cost: ratio R (processor time S), the median over M pictures, ...
//     Frame times are medians; the ratio is the median of each picture's
//     ratio, shown against hidden, so a stretch where the machine was busy
//     with something else weighs little. The exit status is 1 when it is
//     above 1.05.
//   cadence-soak --control-sets COUNT [WIDTHxHEIGHT]
//     Runs the preview on the production, paused at beat 0, with its control
//     port on a socket, and sends COUNT "set" requests over one connection,
//     one at a time, moving the first clip's length back and forth. Samples
//     as a reload run does, and reports how many frames the preview drew
//     between sending a request and reading its reply:
//       reply after N frames: median M, 99th percentile P
//       growth X MB over N sets, GL objects +K
//     The undo history keeps every step, so a little growth is expected.
#include <SDL.h>
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ProcessCpuTime.h"
#include "animation/FloatSplineNode.h"
#include "animation/TimeListeners.h"
#include "app/NumberArguments.h"
#include "app/ProductionFiles.h"
#include "app/ProductionSession.h"
#include "platform/SdlAudio.h"
#include "platform/SdlPreviewWindow.h"
#include "platform/SdlWindow.h"
#include "preview/PreviewOptions.h"
#include "preview/PreviewRun.h"
#include "render/EngineServices.h"
#include "render/GLObjectCounts.h"
#include "render/OpenGLAPI.h"
#include "render/ProgramCache.h"
#include "system/ControlClient.h"
#include "system/Logger.h"
#include "system/System.h"

namespace {

const char* const Usage =
    "usage: cadence-soak MINUTES [FRAMES_PER_SECOND] [WIDTHxHEIGHT]\n"
    "       cadence-soak --reload-stub COUNT [WIDTHxHEIGHT]\n"
    "       cadence-soak --reload-document COUNT [WIDTHxHEIGHT]\n"
    "       cadence-soak --idle SECONDS [WIDTHxHEIGHT]\n"
    "       cadence-soak --control-sets COUNT [WIDTHxHEIGHT]\n";

// The stub the edits go to, and the line the second text adds after its body opens.
const char* const EditedStub = "engine/main/postprocess/gaussianblur-blend.shader";
const char* const BodyStart = "SHADER {\n";
const char* const AddedLine = "  float edited = 1.0;\n";
constexpr double SaveTimeoutSeconds = 60.0;
constexpr int SampleCount = 20;             // samples over a reload run, besides the first
constexpr double IdleBoundPercent = 2.0;    // of one core, for the paused preview
constexpr uint32_t SaveWaitStepMs = 1000;   // the longest sleep of the preview between checks
constexpr double OverlayBoundRatio = 1.05;  // every panel open against the overlay hidden
constexpr int OverlayBeats = 8;             // paused pictures across the movie
constexpr int OverlayTurns = 4;             // per picture, the states taking turns
constexpr int OverlayWarmUpFrames = 1;      // after a Tab, while the panels lay out again
constexpr int OverlayCountedFrames = 2;     // per turn
// The keys that open the panels the overlay hides by default.
// The editor's panels (outline, inspector, curve editor). The profiler (F3)
// is left closed: while open it times every pass with GPU queries, a cost of
// measuring that it shows itself, not one of drawing panels.
const SDL_Keycode PanelKeys[] = {SDLK_F2};

struct Sample {
    double residentMB = 0;
    double heapInUseMB = 0;  // allocated and not yet freed, every malloc arena
    double heapHeldMB = 0;   // what malloc holds from the system, in use or free
    int openFiles = 0;
    GLObjectCounts gl;
};

double ResidentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, residentPages = 0;
    statm >> pages >> residentPages;
    return static_cast<double>(residentPages) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

int OpenFiles() {
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return -1;
    int count = 0;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.') ++count;
    closedir(folder);
    return count - 1;  // the listing's own descriptor
}

Sample Take() {
    if (EngineServices::openGL) EngineServices::openGL->Finish();
    Sample sample;
    sample.residentMB = ResidentMB();
    const struct mallinfo2 heap = mallinfo2();
    constexpr double Megabyte = 1024.0 * 1024.0;
    sample.heapInUseMB = static_cast<double>(heap.uordblks + heap.hblkhd) / Megabyte;
    sample.heapHeldMB = static_cast<double>(heap.arena + heap.hblkhd) / Megabyte;
    sample.openFiles = OpenFiles();
    sample.gl = LiveGLObjects();
    return sample;
}

void Print(const Sample& sample) {
    std::printf(
        "resident %.2f MB, heap in use %.2f MB held %.2f MB, open files %d, "
        "GL textures %ld buffers %ld programs %ld framebuffers %ld vertex arrays %ld\n",
        sample.residentMB, sample.heapInUseMB, sample.heapHeldMB, sample.openFiles,
        sample.gl.textures, sample.gl.buffers, sample.gl.programs, sample.gl.frameBuffers,
        sample.gl.vertexArrays);
    std::fflush(stdout);
}

// The comparison of the last sample with the first one counted, as the last lines.
void PrintGrowth(const Sample& first, const Sample& last, int runs, const char* unit,
                 const std::string& since) {
    std::printf("since %s: open files %+d, heap in use %+.2f MB, held %+.2f MB\n", since.c_str(),
                last.openFiles - first.openFiles, last.heapInUseMB - first.heapInUseMB,
                last.heapHeldMB - first.heapHeldMB);
    std::printf("growth %.2f MB over %d %s, GL objects %+ld\n", last.residentMB - first.residentMB,
                runs, unit, last.gl.Total() - first.gl.Total());
    std::fflush(stdout);
}

// Errors and warnings only: a soak prints one line per sample.
void PrintProblems(void*, const LogRecord& record) {
    if (record.level >= Warning) std::fprintf(stderr, "%ls\n", record.text);
}

bool ParseSize(const char* text, int& width, int& height) {
    if (ParseSizeArgument(text, MaxSidePx, width, height)) return true;
    std::fprintf(stderr, "cadence-soak: size is WIDTHxHEIGHT, not %s\n", text);
    return false;
}

int SoakPlayback(double minutes, double framesPerSecond, int width, int height) {
    SdlWindow window;
    if (!window.Open(WindowMode::Hidden)) return 1;
    ProductionSession session;
    if (!session.Open(Vec2{static_cast<float>(width), static_cast<float>(height)}, window))
        return 1;
    const Playback& playback = session.Current();
    const double beatsPerFrame = playback.beatsPerMinute / 60.0 / framesPerSecond;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto elapsedSeconds = [&] {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    Sample first, last;
    int loops = 0;
    // The wall clock only decides when to stop, and a second loop always runs.
    while (loops < 2 || elapsedSeconds() < minutes * 60.0) {
        long frames = 0;
        for (double time = 0; time < playback.lengthInBeats; time = ++frames * beatsPerFrame) {
            window.PumpMessage();
            session.RenderFrame(static_cast<float>(time));
            window.Present();
        }
        ++loops;
        last = Take();
        if (loops == 1) first = last;
        std::printf("loop %d: %ld frames, %.1f s, ", loops, frames, elapsedSeconds());
        Print(last);
    }
    PrintGrowth(first, last, loops, "loops", "loop 1");
    return 0;
}

bool ReadText(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

bool WriteText(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// The preview as "cadence --preview" runs it, on the production in the working folder.
class SoakPreview {
public:
    ~SoakPreview() {
        run.reset();
        audio.Close();
    }
    // False (logged) when the window does not open or the production does not start.
    bool Start(int width, int height) {
        audio.Open();
        audio.LoadMusic(System::ToWide(ProductionFiles::Music));
        if (!window.Open(width, height)) return false;
        options.widthPx = width;
        options.heightPx = height;
        run = std::make_unique<PreviewRun>(options, audio, window);
        run->Begin();
        if (run->Session().Started()) return true;
        std::fprintf(stderr, "cadence-soak: the production did not start\n");
        return false;
    }
    PreviewRun& Run() { return *run; }

private:
    SdlAudio audio;
    SdlPreviewWindow window;
    PreviewOptions options;
    std::unique_ptr<PreviewRun> run;
};

int SoakReloads(bool document, int count, int width, int height) {
    const char* file = document ? ProductionFiles::Document : EditedStub;
    std::string texts[2];
    if (!ReadText(file, texts[0])) {
        std::fprintf(stderr, "cadence-soak: cannot read %s\n", file);
        return 1;
    }
    texts[1] = texts[0];
    if (document) {
        texts[1] += "\n";
    } else {
        size_t body = texts[1].find(BodyStart);
        if (body == std::string::npos) {
            std::fprintf(stderr, "cadence-soak: %s has no \"%s\"\n", file, "SHADER {");
            return 1;
        }
        texts[1].insert(body + std::strlen(BodyStart), AddedLine);
    }

    int status = 0;
    {
        SoakPreview preview;
        if (!preview.Start(width, height)) return 1;
        PreviewRun& run = preview.Run();
        // Paused at the first beat, as an author editing one moment: every save
        // redraws the same frame, and nothing is met for the first time by
        // playing on.
        run.Transport().Pause();
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const auto secondsSince = [](Clock::time_point from) {
            return std::chrono::duration<double>(Clock::now() - from).count();
        };
        const int step = count / SampleCount > 0 ? count / SampleCount : 1;
        const int firstCounted = step > 2 ? step : 2;
        Sample first, last;
        int done = 0;
        for (int save = 1; save <= count; ++save) {
            if (!WriteText(file, texts[save % 2])) {
                std::fprintf(stderr, "cadence-soak: cannot write %s\n", file);
                status = 1;
                break;
            }
            const int builds =
                EngineServices::openGL ? EngineServices::openGL->Programs().BuildCount() : 0;
            const int applied = run.SavesApplied();
            const Clock::time_point saved = Clock::now();
            while (run.SavesApplied() == applied && secondsSince(saved) < SaveTimeoutSeconds)
                if (!run.Frame(SaveWaitStepMs)) break;
            if (run.SavesApplied() == applied) {
                std::fprintf(stderr, "cadence-soak: save %d of %s was not applied\n", save, file);
                status = 1;
                break;
            }
            // The first text's programs may live on in the loading screen's
            // passes, so only the second text must build anew every time. A
            // new document's passes share the programs of the old one.
            if (!run.Session().Started() || !EngineServices::openGL ||
                (!document && save % 2 == 1 &&
                 EngineServices::openGL->Programs().BuildCount() == builds)) {
                std::fprintf(stderr, "cadence-soak: save %d of %s rebuilt no program\n", save,
                             file);
                status = 1;
                break;
            }
            done = save;
            if (save != 2 && save % step != 0 && save != count) continue;
            last = Take();
            if (save == firstCounted) first = last;
            std::printf("reload %d: %.1f s, ", save, secondsSince(start));
            Print(last);
        }
        if (status == 0 && done >= firstCounted)
            PrintGrowth(first, last, done, "reloads", "reload " + std::to_string(firstCounted));
    }
    WriteText(file, texts[0]);
    return status;
}

// The frames the preview draws, counted by the times the movie is drawn at.
void CountFrame(void* target, float) { ++*static_cast<long*>(target); }
// The same, for a count another thread reads.
void CountFrameShared(void* target, float) { ++*static_cast<std::atomic<long>*>(target); }

struct CpuUse {
    double percentOfOneCore = 0;
    double seconds = 0;
    long frames = 0;
};

// Turns the preview's loop for seconds of wall time and measures the CPU time
// the whole process spent meanwhile.
CpuUse MeasureTurns(PreviewRun& run, double seconds, long& frames) {
    using Clock = std::chrono::steady_clock;
    const long framesBefore = frames;
    const double cpuBefore = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    double elapsed = 0;
    while (elapsed < seconds) {
        run.Frame(static_cast<uint32_t>((seconds - elapsed) * 1000.0) + 1);
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    CpuUse use;
    use.seconds = elapsed;
    use.percentOfOneCore = 100.0 * (ProcessCpuSeconds() - cpuBefore) / elapsed;
    use.frames = frames - framesBefore;
    return use;
}

int SoakIdle(double seconds, int width, int height) {
    long frames = 0;
    TimeListeners::Add(&frames, &CountFrame);
    int status = 0;
    {
        SoakPreview preview;
        if (!preview.Start(width, height)) {
            TimeListeners::Remove(&frames, &CountFrame);
            return 1;
        }
        PreviewRun& run = preview.Run();
        const CpuUse playing = MeasureTurns(run, seconds, frames);
        std::printf("playing: %.1f %% of one core over %.1f s, %ld frames\n",
                    playing.percentOfOneCore, playing.seconds, playing.frames);
        std::fflush(stdout);
        // Paused as with Space, then left alone once the pause shows: the
        // turns that still draw are the pause itself.
        run.Transport().Pause();
        run.Wake();
        for (long before = -1; before != frames;) {
            before = frames;
            run.Frame(0);
        }
        const CpuUse paused = MeasureTurns(run, seconds, frames);
        std::printf("paused: %.1f %% of one core over %.1f s, %ld frames\n",
                    paused.percentOfOneCore, paused.seconds, paused.frames);
        const bool within = paused.percentOfOneCore <= IdleBoundPercent;
        std::printf(
            "paused preview %s the bound of %.0f %% of one core (%.1f %% against %.1f %% "
            "playing)\n",
            within ? "within" : "above", IdleBoundPercent, paused.percentOfOneCore,
            playing.percentOfOneCore);
        std::fflush(stdout);
        if (!within) status = 1;
    }
    TimeListeners::Remove(&frames, &CountFrame);
    return status;
}

// A key press as the window system delivers it, read by the preview's next turn.
void PushKeyPress(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

// The times of frames in one state of the overlay.
struct FrameTimes {
    std::vector<double> wallMs;
    std::vector<double> cpuMs;  // the whole process's, every thread

    void Append(const FrameTimes& more) {
        wallMs.insert(wallMs.end(), more.wallMs.begin(), more.wallMs.end());
        cpuMs.insert(cpuMs.end(), more.cpuMs.begin(), more.cpuMs.end());
    }
    static double Sum(const std::vector<double>& values) {
        double sum = 0;
        for (double value : values) sum += value;
        return sum;
    }
    static double Median(std::vector<double> values) {
        if (values.empty()) return 0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
};

// Draws the paused picture warmUp + counted times and records the counted frames.
void DrawPausedFrames(PreviewRun& run, int warmUp, int counted, FrameTimes* times) {
    using Clock = std::chrono::steady_clock;
    for (int frame = 0; frame < warmUp + counted; ++frame) {
        run.Wake();  // paused, a frame is drawn only when asked for
        const Clock::time_point start = Clock::now();
        const double cpuStart = ProcessCpuSeconds();
        run.Frame(0);
        if (frame < warmUp || !times) continue;
        times->wallMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        times->cpuMs.push_back((ProcessCpuSeconds() - cpuStart) * 1000.0);
    }
}

int SoakOverlay(double seconds, int width, int height) {
    SoakPreview preview;
    if (!preview.Start(width, height)) return 1;
    PreviewRun& run = preview.Run();
    run.Transport().Pause();
    for (SDL_Keycode key : PanelKeys) PushKeyPress(key);
    // A "Float Spline" selected, so that the curve editor is open too.
    for (const DocumentNode& entry : run.Edits().Nodes())
        if (dynamic_cast<FloatSplineNode*>(entry.node)) {
            run.Selection().SelectNode(entry.id);
            break;
        }
    // The music lane's outline first: its decoding thread would compete with
    // the frames measured, and the waveform appear part-way through.
    run.MusicOutline().Wait();
    DrawPausedFrames(run, OverlayWarmUpFrames, 0, nullptr);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    FrameTimes hidden, shown;
    std::vector<double> wallRatios, cpuRatios;  // one per picture, shown against hidden
    bool overlayShown = true;                   // as the preview starts
    const float length = run.Transport().LengthInBeats();
    for (int picture = 0;
         std::chrono::duration<double>(Clock::now() - start).count() < seconds || picture == 0;
         ++picture) {
        run.Transport().SeekTo(length * ((picture % OverlayBeats) + 0.5f) / OverlayBeats);
        // The two states take turns, a few frames each, and the one that goes
        // first alternates: a change of the machine's load weighs on both alike.
        FrameTimes pictureHidden, pictureShown;
        for (int turn = 0; turn < OverlayTurns; ++turn) {
            const bool show = (picture + turn) % 2 == 1;
            if (show != overlayShown) PushKeyPress(SDLK_TAB);
            overlayShown = show;
            DrawPausedFrames(run, OverlayWarmUpFrames, OverlayCountedFrames,
                             show ? &pictureShown : &pictureHidden);
        }
        wallRatios.push_back(FrameTimes::Sum(pictureShown.wallMs) /
                             FrameTimes::Sum(pictureHidden.wallMs));
        cpuRatios.push_back(FrameTimes::Sum(pictureShown.cpuMs) /
                            FrameTimes::Sum(pictureHidden.cpuMs));
        hidden.Append(pictureHidden);
        shown.Append(pictureShown);
    }
    // Medians: a frame or a picture that another process delayed says nothing.
    const double ratio = FrameTimes::Median(wallRatios);
    std::printf("overlay hidden: %.2f ms a frame, %.2f ms of processor time (%zu frames)\n",
                FrameTimes::Median(hidden.wallMs), FrameTimes::Median(hidden.cpuMs),
                hidden.wallMs.size());
    std::printf("every panel open: %.2f ms a frame, %.2f ms of processor time (%zu frames)\n",
                FrameTimes::Median(shown.wallMs), FrameTimes::Median(shown.cpuMs),
                shown.wallMs.size());
    std::printf(
        "overlay cost: ratio %.3f (processor time %.3f), the median over %zu pictures, %s the "
        "bound of %.2f, at %dx%d\n",
        ratio, FrameTimes::Median(cpuRatios), wallRatios.size(),
        ratio <= OverlayBoundRatio ? "within" : "above", OverlayBoundRatio, width, height);
    std::fflush(stdout);
    return ratio <= OverlayBoundRatio ? 0 : 1;
}

// The id of the first node of class "Clip" in a "nodes" reply, or -1.
int FirstClipId(const std::string& nodes) {
    const size_t clip = nodes.find("\"node\":\"Clip\"");
    const size_t id = clip == std::string::npos ? clip : nodes.rfind("\"id\":", clip);
    return id == std::string::npos ? -1 : std::atoi(nodes.c_str() + id + 5);
}

int SoakControlSets(int count, int width, int height) {
    char folder[] = "/tmp/cadence-soak-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string socketPath = std::string(folder) + "/control.sock";
    SdlAudio audio;
    audio.Open();
    audio.LoadMusic(System::ToWide(ProductionFiles::Music));
    SdlPreviewWindow window;
    if (!window.Open(width, height)) return 1;
    int status = 0;
    {
        PreviewOptions options;
        options.widthPx = width;
        options.heightPx = height;
        options.controlAddress = socketPath;
        PreviewRun run(options, audio, window);
        run.Begin();
        if (!run.Session().Started()) {
            std::fprintf(stderr, "cadence-soak: the production did not start\n");
            return 1;
        }
        run.Transport().Pause();
        // Frames drawn, not turns of the loop: a paused turn may only sleep.
        std::atomic<long> frames{0};
        TimeListeners::Add(&frames, &CountFrameShared);
        std::atomic<bool> finished{false};
        std::atomic<int> failures{0};
        std::atomic<size_t> answered{0};
        std::vector<long> replyFrames;
        replyFrames.reserve(static_cast<size_t>(count));
        std::thread client([&] {
            ControlClient connection(socketPath);
            const int clip =
                connection.Connected() ? FirstClipId(connection.Ask(R"({"do":"nodes"})")) : -1;
            if (clip < 0) {
                ++failures;
                finished = true;
                run.Wake();
                return;
            }
            for (int i = 0; i < count; ++i) {
                const long sentAt = frames;
                const std::string reply = connection.Ask(
                    "{\"do\":\"set\",\"id\":" + std::to_string(clip) +
                    ",\"slot\":\"Clip Length\",\"value\":" + (i % 2 ? "32" : "31") + "}");
                if (reply.find("\"ok\":true") == std::string::npos) ++failures;
                replyFrames.push_back(frames - sentAt);
                ++answered;
            }
            finished = true;
            run.Wake();  // a paused loop would sleep on, with nothing left to wake it
        });
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const int step = count / SampleCount > 0 ? count / SampleCount : 1;
        Sample first, last;
        bool firstTaken = false;
        size_t sampledAt = 0, firstSampledAt = 0;
        while (!finished) {
            if (!run.Frame()) break;
            const size_t done = answered;
            if (done >= sampledAt + static_cast<size_t>(step)) {
                sampledAt = done;
                last = Take();
                if (!firstTaken) {
                    first = last;
                    firstSampledAt = done;
                }
                firstTaken = true;
                std::printf("sets %zu: %.1f s, ", done,
                            std::chrono::duration<double>(Clock::now() - start).count());
                Print(last);
            }
        }
        client.join();
        TimeListeners::Remove(&frames, &CountFrameShared);
        if (failures > 0 || replyFrames.size() != static_cast<size_t>(count)) {
            std::fprintf(stderr, "cadence-soak: %d requests failed\n", failures.load());
            status = 1;
        } else {
            std::sort(replyFrames.begin(), replyFrames.end());
            last = Take();
            std::printf("reply after N frames: median %ld, 99th percentile %ld\n",
                        replyFrames[replyFrames.size() / 2],
                        replyFrames[replyFrames.size() * 99 / 100]);
            PrintGrowth(first, last, count, "sets", "sets " + std::to_string(firstSampledAt));
        }
    }
    audio.Close();
    rmdir(folder);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    System::ReturnFreedMemoryPromptly();  // as the player, the preview and the exporter do
    if (argc < 2) {
        std::fputs(Usage, stderr);
        return 2;
    }
    int width = 320, height = 180;
    Logger::Instance().AddListener(nullptr, PrintProblems);
    const bool stub = std::strcmp(argv[1], "--reload-stub") == 0;
    const bool document = std::strcmp(argv[1], "--reload-document") == 0;
    if (std::strcmp(argv[1], "--idle") == 0) {
        const double seconds = argc > 2 ? std::atof(argv[2]) : 0.0;
        if (!(seconds > 0) || argc > 4) {
            std::fprintf(stderr, "cadence-soak: an idle run takes a positive time\n%s", Usage);
            return 2;
        }
        PreviewOptions defaults;
        width = defaults.widthPx;
        height = defaults.heightPx;
        if (argc > 3 && !ParseSize(argv[3], width, height)) return 2;
        return SoakIdle(seconds, width, height);
    }
    if (std::strcmp(argv[1], "--overlay") == 0) {
        const double seconds = argc > 2 ? std::atof(argv[2]) : 0.0;
        if (!(seconds > 0) || argc > 4) {
            std::fprintf(stderr, "cadence-soak: an overlay run takes a positive time\n%s", Usage);
            return 2;
        }
        width = 640;
        height = 360;
        if (argc > 3 && !ParseSize(argv[3], width, height)) return 2;
        return SoakOverlay(seconds, width, height);
    }
    if (std::strcmp(argv[1], "--control-sets") == 0) {
        const int count = argc > 2 ? std::atoi(argv[2]) : 0;
        if (count < 1 || argc > 4) {
            std::fprintf(stderr, "cadence-soak: a control run sends at least 1 request\n%s", Usage);
            return 2;
        }
        if (argc > 3 && !ParseSize(argv[3], width, height)) return 2;
        return SoakControlSets(count, width, height);
    }
    if (stub || document) {
        const int count = argc > 2 ? std::atoi(argv[2]) : 0;
        if (count < 2 || argc > 4) {
            std::fprintf(stderr, "cadence-soak: a reload run makes at least 2 saves\n%s", Usage);
            return 2;
        }
        if (argc > 3 && !ParseSize(argv[3], width, height)) return 2;
        return SoakReloads(document, count, width, height);
    }
    const double minutes = std::atof(argv[1]);
    const double framesPerSecond = argc > 2 ? std::atof(argv[2]) : 8.0;
    if (argc > 3 && !ParseSize(argv[3], width, height)) return 2;
    if (!(framesPerSecond > 0)) {
        std::fprintf(stderr, "cadence-soak: frames per second must be positive\n");
        return 2;
    }
    return SoakPlayback(minutes, framesPerSecond, width, height);
}
