#pragma once
// Runs the built cadence-export as a child process without any display
// (DISPLAY and WAYLAND_DISPLAY removed from its environment, as on a server)
// and collects its log and exit status. A run may ask for a private virtual X
// display instead (smaller than the sizes the tests export at), started on
// first use and kept for the test program.
#include <string>
#include <vector>

#include "export/FrameSchedule.h"
#include "system/RgbImage.h"
#include "support/ChildProcess.h"

struct ExportRun {
    ChildResult result;
    std::string log;  // standard output and error together
};

namespace ExportProgram {

constexpr int DisplayWidthPx = 320;
constexpr int DisplayHeightPx = 240;

// Where the bundled production is, for runs that export it.
std::string ProductionFolder();

// The environment change that gives a run the virtual X display; a test
// failure when it cannot start.
ChildProcess::EnvironmentChange WithVirtualDisplay();

// Runs cadence-export with arguments in folder. Test failures are added for a
// missing program, a hang, a sanitizer report or a crash.
ExportRun Export(const std::vector<std::string>& arguments, const std::string& folder,
                 const std::vector<ChildProcess::EnvironmentChange>& changes = {});

// Runs the cadence program itself like Export: arguments start with its
// subcommand ("export").
ExportRun RunCadence(const std::vector<std::string>& arguments, const std::string& folder,
                     const std::vector<ChildProcess::EnvironmentChange>& changes = {});

// Runs cadence-export like Export with its standard output piped into a
// reader that copies it to pipedOutputPath; the log is its standard error. The
// exit status is the export's.
ExportRun ExportPiped(const std::vector<std::string>& arguments, const std::string& folder,
                      const std::string& pipedOutputPath);

// Starts cadence-export like Export, for tests that signal it while it runs;
// its output goes to a new log file. False (a test failure) when it cannot start.
bool Start(ChildProcess& child, const std::vector<std::string>& arguments,
           const std::string& folder,
           const std::vector<ChildProcess::EnvironmentChange>& changes = {});

// Failures for a sanitizer report in a log.
void ExpectNoSanitizerReport(const std::string& log);

// The schedule of an export, from the tempo and length its start-up logged.
FrameSchedule ScheduleFromLog(const std::string& log, int framesPerSecond);

// ffprobe's "key=value" lines of entries (its -show_entries) for a video,
// counting frames; a test failure when ffprobe fails.
std::string Probe(const std::string& video, const std::string& entries);

// The PNG at path, or a test failure and an empty image.
RgbImage ReadPng(const std::string& path);

}  // namespace ExportProgram
