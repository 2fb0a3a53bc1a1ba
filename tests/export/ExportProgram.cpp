#include "ExportProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "PngDecoder.h"
#include "support/TempFolder.h"
#include "support/VirtualDisplay.h"

namespace ExportProgram {

namespace {

const char ProgramPath[] = CADENCE_BINARY_DIR "/bin/cadence-export";
const int DeadlineSeconds = 600;  // a hang guard, far above any normal run

VirtualDisplay& Display() {
    static VirtualDisplay display(DisplayWidthPx, DisplayHeightPx);
    return display;
}

const TempFolder& Logs() {
    static TempFolder logs;
    return logs;
}

}  // namespace

std::string ProductionFolder() { return CADENCE_SOURCE_DIR "/production"; }

ExportRun Export(const std::vector<std::string>& arguments, const std::string& folder,
                 const std::vector<ChildProcess::EnvironmentChange>& changes) {
    ExportRun run;
    EXPECT_TRUE(std::filesystem::exists(ProgramPath))
        << "build the cadence-export target first: " << ProgramPath;
    EXPECT_FALSE(Display().Name().empty()) << Display().Failure();
    std::vector<ChildProcess::EnvironmentChange> environment = {
        {"DISPLAY", Display().Name()},
        {"SDL_AUDIODRIVER", std::string("dummy")},
        // The GL driver leaks at exit; the export's own objects live to the end.
        {"ASAN_OPTIONS", std::string("detect_leaks=0")}};
    environment.insert(environment.end(), changes.begin(), changes.end());
    static int runCount = 0;
    std::string logPath =
        (Logs().path / ("export-" + std::to_string(++runCount) + ".log")).string();
    run.result =
        RunChild(ProgramPath, arguments, folder, environment, logPath, DeadlineSeconds, run.log);
    EXPECT_FALSE(run.result.timedOut) << run.log;
    EXPECT_TRUE(run.result.exited) << "ended by signal " << run.result.signal << "\n" << run.log;
    EXPECT_EQ(run.log.find("runtime error"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("AddressSanitizer"), std::string::npos) << run.log;
    return run;
}

RgbImage ReadPng(const std::string& path) {
    RgbImage image;
    std::string failure;
    EXPECT_TRUE(PngDecoder::ReadFile(path, image, failure)) << path << ": " << failure;
    return image;
}

}  // namespace ExportProgram
