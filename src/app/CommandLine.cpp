/*
 * Handles what surrounds a subcommand's own work: answering help instead of running it, reporting
 * usage errors, and resolving paths and folders. PathFromWorkingFolder has to be called before
 * EnterProductionFolder, because chdir changes what a relative path resolves against for the whole
 * process.
 */
#include "app/CommandLine.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "system/Logger.h"

bool AsksForHelp(const std::vector<std::string>& arguments) {
    // Position does not matter, so an option's value that reads "-h" also brings up the help.
    for (const std::string& argument : arguments)
        if (argument == "--help" || argument == "-h") return true;
    return false;
}

int RunSubcommand(const Subcommand& subcommand, const std::vector<std::string>& arguments) {
    if (AsksForHelp(arguments)) {
        std::fputs(subcommand.help().c_str(), stdout);
        return ExitStatus::Success;
    }
    return subcommand.run(arguments);
}

int ReportUsageError(const std::string& command, const std::string& problem,
                     const std::string& usage) {
    std::fprintf(stderr, "cadence %s: %s\n", command.c_str(), problem.c_str());
    std::fputs(usage.c_str(), stderr);
    return ExitStatus::UsageError;
}

std::string PathFromWorkingFolder(const std::string& path) {
    if (path.empty() || path == "-") return path;  // "-" is standard output, not a file
    // With an error code the call reports failure without throwing a filesystem error; the path
    // then comes back as it was given.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

bool EnterProductionFolder(const std::string& folder) {
    if (folder.empty()) return true;
    if (chdir(folder.c_str()) != 0) {
        LOG_ERROR("Cannot open the production folder %s: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}
