// The cadence program: one subcommand per task, from the table in
// Subcommands.cpp. Without a subcommand it plays, as it always has; the older
// spellings keep working: "cadence --preview ..." opens the preview, and the
// program started as "cadence-export" (a link to it) exports.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "main/BuildVersion.h"
#include "main/Subcommands.h"
#include "system/System.h"

namespace {

// The subcommand list comes from the table, so a new row shows up here without an edit. The same
// text goes to stdout for --help and to stderr after an unknown subcommand.
std::string ProgramHelp() {
    std::string help =
        "Usage: cadence [SUBCOMMAND] [ARGUMENTS]\n"
        "       cadence --help | --version\n"
        "Plays, previews, exports and checks Cadence productions: a folder holding\n"
        "demo.vtr, loading.vtr, demo.mp3 and the shader stubs under engine/main/.\n"
        "\n"
        "Subcommands:\n";
    for (const Subcommand& subcommand : Subcommands()) {
        // snprintf cuts a longer row at 159 characters, and the newline would go with it; keep
        // summaries well below that.
        char line[160];
        std::snprintf(line, sizeof(line), "  %-10s %s\n", subcommand.name, subcommand.summary);
        help += line;
    }
    help +=
        "Without a subcommand cadence plays the production in the working folder.\n"
        "\"cadence SUBCOMMAND --help\" gives a subcommand's usage, options and an example.\n"
        "\n"
        "Options:\n"
        "  --help     show this help\n"
        "  --version  show the version\n"
        "Example:\n"
        "  cadence play production\n";
    return help;
}

std::string VersionText() {
    std::string text = std::string("cadence ") + CadenceVersion;
    // An empty commit is recognised by its first character, so the pointer itself must not be
    // null. With one, the text reads "cadence 0.1.0 (commit 3e804e5a1b2c)".
    if (*CadenceCommit) text += std::string(" (commit ") + CadenceCommit + ")";
    return text + "\n";
}

// The checks run from the program's name to the first argument, and the first match decides. The
// rows "export", "play" and "preview" are dereferenced unchecked, so renaming one in the table
// means changing it here too.
int RunCommandLine(const std::string& programName, const std::vector<std::string>& arguments) {
    // Tested before the options, so "cadence-export --help" reaches the export subcommand and not
    // the program's help.
    if (programName == "cadence-export") return RunSubcommand(*FindSubcommand("export"), arguments);
    if (arguments.empty()) return RunSubcommand(*FindSubcommand("play"), arguments);

    const std::string& first = arguments[0];
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (first == "--help" || first == "-h") {
        std::fputs(ProgramHelp().c_str(), stdout);
        return ExitStatus::Success;
    }
    if (first == "--version") {
        std::fputs(VersionText().c_str(), stdout);
        return ExitStatus::Success;
    }
    if (first == "--preview") return RunSubcommand(*FindSubcommand("preview"), rest);
    if (const Subcommand* subcommand = FindSubcommand(first))
        return RunSubcommand(*subcommand, rest);
    // Options without a subcommand are the player's, as before there were subcommands.
    if (first.size() > 1 && first[0] == '-')
        return RunSubcommand(*FindSubcommand("play"), arguments);
    // Reached by a bare word that names no row, and by a lone "-".
    std::fprintf(stderr, "cadence: unknown subcommand \"%s\" (to play a folder: cadence play %s)\n",
                 first.c_str(), first.c_str());
    std::fputs(ProgramHelp().c_str(), stderr);
    return ExitStatus::UsageError;
}

}  // namespace

int main(int argc, char** argv) {
    System::ReturnFreedMemoryPromptly();
    // Only the last path component counts: "/usr/bin/cadence-export" gives "cadence-export". With
    // argc 0 there is no argv[0] to read.
    std::string programName =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "cadence";
    return RunCommandLine(programName,
                          std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
