#pragma once
// Runs the built cadence-export as a child process on a private virtual display
// (smaller than the sizes the tests export at) and collects its log and exit
// status. The display is started on first use and kept for the test program.
#include <string>
#include <vector>

#include "export/RgbImage.h"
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

// Runs cadence-export with arguments in folder. Test failures are added for a
// missing program or display, a hang, a sanitizer report or a crash.
ExportRun Export(const std::vector<std::string>& arguments, const std::string& folder,
                 const std::vector<ChildProcess::EnvironmentChange>& changes = {});

// The PNG at path, or a test failure and an empty image.
RgbImage ReadPng(const std::string& path);

}  // namespace ExportProgram
