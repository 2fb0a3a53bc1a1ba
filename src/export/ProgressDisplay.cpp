/*
 * Turns a count of finished frames into a progress line. Update stores the count and draws only
 * when the interval for the kind of output has passed; Finish draws regardless, so the final count
 * is shown. Both go through Draw, which has Line format the text and flushes it at once.
 */
#include "export/ProgressDisplay.h"

#include <chrono>
#include <cmath>

ProgressDisplay::ProgressDisplay(int64_t totalFrames, FILE* out, bool terminal, SecondsClock clock)
    : totalFrames(totalFrames), out(out), terminal(terminal), clock(std::move(clock)) {
    // The parameter clock was moved from and hides the member, so the member needs this-> here.
    startSeconds = this->clock();
    lastDrawSeconds = startSeconds;
    // The terminal shows the total at once; plain output waits for its first interval.
    if (terminal) Draw();
}

void ProgressDisplay::Update(int64_t done) {
    framesDone = done;
    double now = clock();
    double interval = terminal ? TerminalIntervalSeconds : PlainIntervalSeconds;
    if (now - lastDrawSeconds < interval) return;
    lastDrawSeconds = now;
    Draw();
}

void ProgressDisplay::Finish() {
    Draw();
    if (terminal) {
        std::fputc('\n', out);
        std::fflush(out);
    }
}

void ProgressDisplay::Draw() {
    std::string line = Line(framesDone, totalFrames, clock() - startSeconds);
    if (terminal) {
        // Back to the line's start, then erase what a longer earlier line left.
        std::fprintf(out, "\r%s\033[K", line.c_str());
    } else {
        std::fprintf(out, "%s\n", line.c_str());
    }
    std::fflush(out);
}

// The rate is the average since the start, not a recent one. For 300 of 900 frames after 20
// seconds it is 15.0 fps, and the remaining 600 frames give 0:40 left. A total of 0 counts as
// 100%.
std::string ProgressDisplay::Line(int64_t done, int64_t total, double elapsedSeconds) {
    double percent =
        total > 0 ? 100.0 * static_cast<double>(done) / static_cast<double>(total) : 100.0;
    char rate[32] = "-- fps";
    std::string left = Duration(-1.0);
    // Without a finished frame or elapsed time there is no rate to divide by, so the placeholders
    // stay.
    if (done > 0 && elapsedSeconds > 0.0) {
        double framesPerSecond = static_cast<double>(done) / elapsedSeconds;
        std::snprintf(rate, sizeof(rate), "%.1f fps", framesPerSecond);
        left = Duration(static_cast<double>(total - done) / framesPerSecond);
    }
    char line[160];
    std::snprintf(line, sizeof(line), "frame %lld/%lld (%.1f%%), %s, %s left",
                  static_cast<long long>(done), static_cast<long long>(total), percent, rate,
                  left.c_str());
    return line;
}

std::string ProgressDisplay::Duration(double seconds) {
    // NaN, negative or beyond a thousand days: no useful estimate.
    if (!(seconds >= 0.0) || seconds > 1e8) return "--:--";
    // Rounded up, so 59.2 seconds shows as 1:00 and 0:00 appears only when nothing is left. From
    // an hour on, 3725 seconds gives 1:02:05.
    long long whole = static_cast<long long>(std::ceil(seconds));
    char text[48];
    if (whole >= 3600)
        std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else std::snprintf(text, sizeof(text), "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

double ProgressDisplay::SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
