/*
 * Each run is put together from a program path, an adjusted environment, a fresh log file and a
 * deadline, and its outcome is turned into test expectations. Export and RunCadence share
 * RunProgram, ExportPiped goes through bash, and Start hands back a child that is still running.
 * The log folder and the virtual display are made on first use and shared by later calls. Probe
 * and ReadPng read results back, and ScheduleFromLog rebuilds an export's frame schedule from its
 * log.
 */
#include "ExportProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "support/PngDecoder.h"
#include "support/TempFolder.h"
#include "support/VirtualDisplay.h"

namespace ExportProgram {

namespace {

const char ProgramPath[] = CADENCE_BINARY_DIR "/bin/cadence-export";
const char CadencePath[] = CADENCE_BINARY_DIR "/bin/cadence";
const int DeadlineSeconds = 600;  // a hang guard, far above any normal run

VirtualDisplay& Display() {
    static VirtualDisplay display(DisplayWidthPx, DisplayHeightPx);
    return display;
}

const TempFolder& Logs() {
    static TempFolder logs;
    return logs;
}

// Counts up from export-1.log and never repeats a number within the process, so two children
// running at once write to separate files.
std::string NextLogPath() {
    static int runCount = 0;
    return (Logs().path / ("export-" + std::to_string(++runCount) + ".log")).string();
}

std::vector<ChildProcess::EnvironmentChange> Environment(
    const std::vector<ChildProcess::EnvironmentChange>& changes) {
    EXPECT_TRUE(std::filesystem::exists(ProgramPath))
        << "build the cadence-export target first: " << ProgramPath;
    std::vector<ChildProcess::EnvironmentChange> environment = {
        // No display server: the export makes its context without one.
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"SDL_AUDIODRIVER", std::string("dummy")},
        // The GL driver leaks at exit; the export's own objects live to the end.
        {"ASAN_OPTIONS", std::string("detect_leaks=0")}};
    // The caller's changes come after the defaults. DISPLAY from WithVirtualDisplay thus follows
    // the entry that removes it, and the later entry has to win.
    environment.insert(environment.end(), changes.begin(), changes.end());
    return environment;
}

}  // namespace

std::string ProductionFolder() { return CADENCE_SOURCE_DIR "/production"; }

ChildProcess::EnvironmentChange WithVirtualDisplay() {
    EXPECT_FALSE(Display().Name().empty()) << Display().Failure();
    return {"DISPLAY", Display().Name()};
}

void ExpectNoSanitizerReport(const std::string& log) {
    // The texts searched for are those that UBSan and ASan print. UBSan by default reports and
    // carries on, so the exit status alone would not reveal it.
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
}

namespace {

ExportRun RunProgram(const char* program, const std::vector<std::string>& arguments,
                     const std::string& folder,
                     const std::vector<ChildProcess::EnvironmentChange>& changes) {
    // The exit status is left to the caller, since some tests expect a failure: a range without
    // frames must end with 1.
    ExportRun run;
    run.result = RunChild(program, arguments, folder, Environment(changes), NextLogPath(),
                          DeadlineSeconds, run.log);
    EXPECT_FALSE(run.result.timedOut) << run.log;
    EXPECT_TRUE(run.result.exited) << "ended by signal " << run.result.signal << "\n" << run.log;
    ExpectNoSanitizerReport(run.log);
    return run;
}

}  // namespace

ExportRun Export(const std::vector<std::string>& arguments, const std::string& folder,
                 const std::vector<ChildProcess::EnvironmentChange>& changes) {
    return RunProgram(ProgramPath, arguments, folder, changes);
}

ExportRun RunCadence(const std::vector<std::string>& arguments, const std::string& folder,
                     const std::vector<ChildProcess::EnvironmentChange>& changes) {
    return RunProgram(CadencePath, arguments, folder, changes);
}

ExportRun ExportPiped(const std::vector<std::string>& arguments, const std::string& folder,
                      const std::string& pipedOutputPath) {
    // The first word after bash's script becomes $0 and the rest "$@", so the arguments reach the
    // export unsplit and need no quoting. The output path travels in the environment for the same
    // reason. Without pipefail the status would be that of cat.
    std::vector<std::string> shellArguments = {
        "-c", "set -o pipefail; \"$0\" \"$@\" | cat > \"$CADENCE_PIPED_OUTPUT\"", ProgramPath};
    shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
    ExportRun run;
    run.result = RunChild("bash", shellArguments, folder,
                          Environment({{"CADENCE_PIPED_OUTPUT", pipedOutputPath}}), NextLogPath(),
                          DeadlineSeconds, run.log);
    EXPECT_FALSE(run.result.timedOut) << run.log;
    EXPECT_TRUE(run.result.exited) << "ended by signal " << run.result.signal << "\n" << run.log;
    ExpectNoSanitizerReport(run.log);
    return run;
}

bool Start(ChildProcess& child, const std::vector<std::string>& arguments,
           const std::string& folder, const std::vector<ChildProcess::EnvironmentChange>& changes) {
    // Returns without waiting, so the deadline and the sanitizer check are up to the caller, who
    // waits on the child and passes its output to ExpectNoSanitizerReport.
    bool started = child.Start(ProgramPath, arguments, folder, Environment(changes), NextLogPath());
    EXPECT_TRUE(started) << ProgramPath;
    return started;
}

FrameSchedule ScheduleFromLog(const std::string& log, int framesPerSecond) {
    size_t at = log.find("Production loaded: ");
    EXPECT_NE(at, std::string::npos) << log;
    size_t nodes = 0;
    float lengthInBeats = 0.0f, beatsPerMinute = 0.0f;
    // Adding npos to the pointer would leave the string. Without the line the test fails and the
    // schedule is built from zeros.
    if (at != std::string::npos) {
        EXPECT_EQ(std::sscanf(log.c_str() + at, "Production loaded: %zu nodes, %f beats at %f BPM",
                              &nodes, &lengthInBeats, &beatsPerMinute),
                  3);
    }
    // The log gives the length before the tempo, the constructor takes them the other way round.
    return FrameSchedule(framesPerSecond, beatsPerMinute, lengthInBeats);
}

std::string Probe(const std::string& video, const std::string& entries) {
    std::string output;
    ChildResult probed = RunChild(
        "ffprobe",
        {"-v", "error", "-count_frames", "-show_entries", entries, "-of", "default=nw=1", video},
        Logs().path.string(), {}, NextLogPath(), 120, output);
    EXPECT_TRUE(probed.exited && probed.exitStatus == 0) << video << ": " << output;
    return output;
}

RgbImage ReadPng(const std::string& path) {
    RgbImage image;
    std::string failure;
    EXPECT_TRUE(PngDecoder::ReadFile(path, image, failure)) << path << ": " << failure;
    return image;
}

}  // namespace ExportProgram
