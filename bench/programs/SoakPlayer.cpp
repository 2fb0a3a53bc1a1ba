// Plays the production in the working directory over and over, each frame as
// soon as the last is drawn (movie time steps by frame, not by the wall
// clock), and after every loop samples what a leak would make grow: resident
// memory, open file descriptors and live OpenGL textures, buffers and programs.
// The last line compares the last loop with the end of the first one:
//   growth X MB over N loops, GL objects +K
//
//   cadence-soak MINUTES [FRAMES_PER_SECOND] [WIDTHxHEIGHT]
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/MovieFrameRenderer.h"
#include "app/StartUp.h"
#include "platform/SdlWindow.h"
#include "render/GLObjectCounts.h"
#include "system/Logger.h"

namespace {

struct Sample {
    double residentMB = 0;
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

Sample Take() { return {ResidentMB(), OpenFiles(), LiveGLObjects()}; }

// Errors and warnings only: a soak prints one line per loop.
void PrintProblems(void*, const LogRecord& record) {
    if (record.level >= Warning) std::fprintf(stderr, "%ls\n", record.text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cadence-soak MINUTES [FRAMES_PER_SECOND] [WIDTHxHEIGHT]\n");
        return 2;
    }
    const double minutes = std::atof(argv[1]);
    const double framesPerSecond = argc > 2 ? std::atof(argv[2]) : 8.0;
    int width = 320, height = 180;
    if (argc > 3 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "cadence-soak: size is WIDTHxHEIGHT, not %s\n", argv[3]);
        return 2;
    }
    if (!(framesPerSecond > 0) || width <= 0 || height <= 0) {
        std::fprintf(stderr, "cadence-soak: frames per second and size must be positive\n");
        return 2;
    }
    Logger::Instance().AddListener(nullptr, PrintProblems);

    SdlWindow window;
    if (!window.Open(WindowMode::Hidden)) return 1;
    Playback playback;
    if (!StartUp(Vec2{static_cast<float>(width), static_cast<float>(height)}, window, playback)) {
        ShutDown(playback);
        return 1;
    }
    MovieFrameRenderer renderer(*playback.movie, *playback.renderTargets);
    const double beatsPerFrame = playback.beatsPerMinute / 60.0 / framesPerSecond;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto elapsedSeconds = [&] {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    Sample first, second, last;
    int loops = 0;
    // The wall clock only decides when to stop, and a second loop always runs.
    while (loops < 2 || elapsedSeconds() < minutes * 60.0) {
        long frames = 0;
        for (double time = 0; time < playback.lengthInBeats; time = ++frames * beatsPerFrame) {
            window.PumpMessage();
            renderer.RenderFrame(static_cast<float>(time));
            window.Present();
        }
        ++loops;
        last = Take();
        if (loops == 1) first = last;
        if (loops == 2) second = last;
        std::printf("loop %d: %ld frames, %.1f s, resident %.2f MB, open files %d, "
                    "GL textures %ld buffers %ld programs %ld\n",
                    loops, frames, elapsedSeconds(), last.residentMB, last.openFiles,
                    last.gl.textures, last.gl.buffers, last.gl.programs);
        std::fflush(stdout);
    }
    std::printf("open files %+d; from the end of the second loop: %+.2f MB\n",
                last.openFiles - first.openFiles, last.residentMB - second.residentMB);
    std::printf("growth %.2f MB over %d loops, GL objects %+ld\n",
                last.residentMB - first.residentMB, loops, last.gl.Total() - first.gl.Total());
    ShutDown(playback);
    return 0;
}
