/*
 * Runs a program as a child process without a display and hands back its exit and output. It adds
 * the test failures itself, when the child does not end or its output names a sanitizer, so
 * callers check just the status and the text.
 */
#include "commands/CadenceRun.h"

#include <gtest/gtest.h>

std::string CadenceProgram() { return std::string(CADENCE_BINARY_DIR) + "/bin/cadence"; }

CommandRun RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::filesystem::path& logFile,
                      const std::vector<ChildProcess::EnvironmentChange>& extra) {
    std::vector<ChildProcess::EnvironmentChange> environment = {
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"ASAN_OPTIONS", std::string("detect_leaks=0")},
        {"CADENCE", CadenceProgram()}};
    // Appended last, so the caller's changes follow the defaults.
    environment.insert(environment.end(), extra.begin(), extra.end());
    CommandRun run;
    run.result =
        RunChild(program, arguments, folder, environment, logFile.string(), 120, run.output);
    EXPECT_TRUE(run.result.exited) << program << " did not end: " << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
    return run;
}
