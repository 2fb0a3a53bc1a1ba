#pragma once
// Runs the built program as an author does, without a display (as on a
// server), and keeps what it printed: for the tests of the document commands.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"

struct CommandRun {
    ChildResult result;
    std::string output;
    int Status() const { return result.exited ? result.exitStatus : -1; }
};

// The built cadence program.
std::string CadenceProgram();

// program with arguments in folder; its output is logged to logFile. extra
// changes the environment further. Fails the test when it does not end or a
// sanitizer reported.
CommandRun RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::filesystem::path& logFile,
                      const std::vector<ChildProcess::EnvironmentChange>& extra = {});
