#pragma once
// Runs a program as a child process in a given folder, with changes to the
// environment, its standard output and error going to one file. For tests
// that run the built programs end to end.
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ChildResult {
    bool exited = false;  // false: killed by a signal, or still running at the deadline
    int exitStatus = -1;
    int signal = 0;
    bool timedOut = false;  // killed at the deadline
};

class ChildProcess {
public:
    // A value of nullopt removes the variable from the child's environment.
    using EnvironmentChange = std::pair<std::string, std::optional<std::string>>;

    ChildProcess() = default;
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Before Start: the child's standard error goes to errorPath instead of
    // the output file, for tests that tell the two streams apart.
    void SendErrorsTo(const std::string& errorPath);
    // Starts program (searched in PATH when it has no "/") with arguments in
    // folder; false when it could not be started.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& folder, const std::vector<EnvironmentChange>& environment,
               const std::string& outputPath);
    // Waits for the end, killing the child after deadlineSeconds (a guard
    // against hangs, not a measurement).
    ChildResult Wait(int deadlineSeconds);
    // True once the output holds fragment; false at the deadline or if the child ended first.
    bool WaitForOutput(const std::string& fragment, int deadlineSeconds);
    void Signal(int signalNumber);
    std::string Output() const;

private:
    pid_t pid = -1;
    std::string outputPath;
    std::string errorPath;  // empty: standard error goes with the output
    std::optional<ChildResult> finished;
};

// Starts, waits and returns the result with the whole output.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& folder,
                     const std::vector<ChildProcess::EnvironmentChange>& environment,
                     const std::string& outputPath, int deadlineSeconds, std::string& output);
