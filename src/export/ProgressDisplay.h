#pragma once
// Shows how far a long export has got: frames done and total, percent, frames
// per second and the time left. On a terminal it is one line redrawn in place
// a few times a second; elsewhere (a log file, a pipe) it writes a plain line
// now and then, so the output stays readable.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class ProgressDisplay {
public:
    using SecondsClock = std::function<double()>;  // a steady clock in seconds

    static constexpr double TerminalIntervalSeconds = 0.25;
    static constexpr double PlainIntervalSeconds = 10.0;

    // out is not owned; it stays open while the display is used.
    ProgressDisplay(int64_t totalFrames, FILE* out, bool terminal,
                    SecondsClock clock = SteadySeconds);

    // After every frame; draws only when its interval has passed since the last draw.
    void Update(int64_t framesDone);
    // Shows the last state and ends the terminal's line.
    void Finish();

    // "frame 120/3960 (3.0%), 12.5 fps, 5:07 left"
    static std::string Line(int64_t framesDone, int64_t totalFrames, double elapsedSeconds);
    // "M:SS", or "H:MM:SS" from an hour on; "--:--" when unknown.
    static std::string Duration(double seconds);
    static double SteadySeconds();

private:
    void Draw();

    int64_t totalFrames;
    FILE* out;
    bool terminal;
    SecondsClock clock;
    double startSeconds;
    double lastDrawSeconds;
    int64_t framesDone = 0;
};
