#pragma once
// What every subcommand of the cadence program shares: its row in the
// program's table (name, summary, help, run function), the exit statuses of
// command-line tools, usage errors printed plainly on standard error, and the
// move into the production folder a command names. It does not know the
// subcommands themselves; the program's entry point holds the table.
#include <string>
#include <vector>

namespace ExitStatus {
constexpr int Success = 0;
constexpr int Failure = 1;     // the work itself failed (a production that does not load, ...)
constexpr int UsageError = 2;  // the command line is wrong; nothing was done
}  // namespace ExitStatus

// One subcommand of the cadence program.
struct Subcommand {
    const char* name;     // "export", as typed after "cadence"
    const char* summary;  // one line for the program's help
    // Usage, options and an example, several lines ending in a newline.
    std::string (*help)();
    // The arguments after the subcommand's name; returns the exit status.
    int (*run)(const std::vector<std::string>& arguments);
};

// True when the arguments ask for help ("--help" or "-h" anywhere).
bool AsksForHelp(const std::vector<std::string>& arguments);

// Runs a subcommand: its help on standard output (status 0) when asked for,
// else its run function.
int RunSubcommand(const Subcommand& subcommand, const std::vector<std::string>& arguments);

// Prints "cadence COMMAND: problem" and the usage on standard error, plainly
// (no log prefix, so that it reads like any tool's), and returns the status of
// a usage error. command: "play", "export", ...
int ReportUsageError(const std::string& command, const std::string& problem,
                     const std::string& usage);

// A path the user named, made absolute against the working folder, so that it
// still means the same file after EnterProductionFolder. Empty stays empty.
std::string PathFromWorkingFolder(const std::string& path);

// Makes folder the working folder, so that the production's files are read
// from it exactly as from a production started inside it. An empty folder
// leaves the working folder as it is. False with an Error when it cannot.
bool EnterProductionFolder(const std::string& folder);
