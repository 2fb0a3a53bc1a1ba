/*
 * Runs a program with fork and exec and reports how it ended, keeping its output in a file that
 * the parent reads back. Start prepares the environment, arguments and files, then forks; Wait and
 * WaitForOutput poll the child instead of blocking on it. Whichever of them collects the child's
 * status stores it in finished, because the system hands that status out just once; from then on
 * the pid is neither waited for nor signalled, as it may belong to another process. RunChild joins
 * these steps for a single run.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

std::vector<std::string> MergedEnvironment(
    const std::vector<ChildProcess::EnvironmentChange>& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = strchr(*entry, '=');
        // The first '=' ends the name, so "A=b=c" gives the name A and the value "b=c".
        if (equals)
            variables[std::string(*entry, static_cast<size_t>(equals - *entry))] = equals + 1;
    }
    // Changes apply in order over the inherited variables: with A=1 inherited, {A, "2"} gives
    // "A=2" and {A, nullopt} leaves A out.
    for (const auto& change : changes) {
        if (change.second) variables[change.first] = *change.second;
        else variables.erase(change.first);
    }
    std::vector<std::string> merged;
    for (const auto& variable : variables) merged.push_back(variable.first + "=" + variable.second);
    return merged;
}

ChildResult FromStatus(int status) {
    ChildResult result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

const auto PollInterval = std::chrono::milliseconds(20);

}  // namespace

void ChildProcess::SendErrorsTo(const std::string& path) { errorPath = path; }

ChildProcess::~ChildProcess() {
    if (pid > 0 && !finished) {
        // SIGKILL cannot be caught, so the waitpid that follows ends soon; it collects the child,
        // which would otherwise stay a zombie.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder,
                         const std::vector<EnvironmentChange>& environment,
                         const std::string& output) {
    outputPath = output;
    finished.reset();  // started again: a new child, not the one that ended

    // Everything the child needs is prepared before fork: only exec-safe calls after it.
    std::vector<std::string> environmentText = MergedEnvironment(environment);
    std::vector<char*> envp;
    for (std::string& variable : environmentText) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> argumentText{program};
    argumentText.insert(argumentText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argumentText) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int outputFile = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (outputFile < 0) return false;
    // With one descriptor for both streams they share a file offset, so neither overwrites what
    // the other wrote.
    int errorFile = outputFile;
    if (!errorPath.empty()) {
        errorFile = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (errorFile < 0) {
            close(outputFile);
            return false;
        }
    }
    pid = fork();
    if (pid == 0) {
        dup2(outputFile, STDOUT_FILENO);
        dup2(errorFile, STDERR_FILENO);
        // From here a failure shows only in the exit status: Start still returns true, and Wait
        // reports 126 for a folder that can't be entered or 127 for a program that can't be run.
        // _exit leaves the stdio buffers copied from the parent unflushed, so their text isn't
        // written twice.
        if (chdir(folder.c_str()) != 0) _exit(126);
        // execvp takes both PATH and the new program's environment from environ, so the changes
        // affect the search too.
        environ = envp.data();
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(outputFile);
    if (errorFile != outputFile) close(errorFile);
    return pid > 0;
}

ChildResult ChildProcess::Wait(int deadlineSeconds) {
    if (finished) return *finished;
    if (pid <= 0) return ChildResult{};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            // The child may have ended by itself just before the kill; the status is then its own,
            // and timedOut is set beside exited.
            finished = FromStatus(status);
            finished->timedOut = true;
            return *finished;
        }
        std::this_thread::sleep_for(PollInterval);
    }
    finished = FromStatus(status);
    return *finished;
}

bool ChildProcess::WaitForOutput(const std::string& fragment, int deadlineSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Output().find(fragment) != std::string::npos) return true;
        int status = 0;
        if (!finished && waitpid(pid, &status, WNOHANG) == pid) finished = FromStatus(status);
        // The child may have written fragment between the read above and its end, so the file is
        // read once more.
        if (finished) return Output().find(fragment) != std::string::npos;
        std::this_thread::sleep_for(PollInterval);
    }
    return false;
}

void ChildProcess::Signal(int signalNumber) {
    if (pid > 0 && !finished) kill(pid, signalNumber);
}

std::string ChildProcess::Output() const {
    std::ifstream file(outputPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& folder,
                     const std::vector<ChildProcess::EnvironmentChange>& environment,
                     const std::string& outputPath, int deadlineSeconds, std::string& output) {
    ChildProcess child;
    if (!child.Start(program, arguments, folder, environment, outputPath)) return ChildResult{};
    ChildResult result = child.Wait(deadlineSeconds);
    output = child.Output();
    return result;
}
