/*
 * Holds the one table that ties a subcommand's name to its summary, its help text and the function
 * that runs it. Subcommands hands out the whole table for listing, and FindSubcommand searches it
 * by name for dispatch. Some help texts are written here and others are taken from the tool they
 * describe, but each row refers to them as a function, so a text is built only when asked for.
 */
#include "main/Subcommands.h"

#include <cstdio>

#include "app/Player.h"
#include "app/QualityOptions.h"
#include "commands/BenchmarkCommand.h"
#include "commands/CheckCommand.h"
#include "commands/FormatCommand.h"
#include "commands/ImportCommand.h"
#include "commands/NewCommand.h"
#include "commands/InfoCommand.h"
#include "export/ExportOptions.h"
#include "export/ExportTool.h"
#include "preview/Preview.h"
#include "preview/PreviewOptions.h"

namespace {

std::string PlayHelp() { return PlayerUsage(); }
std::string PreviewHelp() { return PreviewUsage(); }
std::string ExportHelp() { return ExportUsage(); }

// The text promises exit codes and output that RunCheckCommand produces; change the two together.
std::string CheckHelp() {
    return "Usage: cadence check [FOLDER]\n"
           "Checks the production in FOLDER (default: the working folder) the way the\n"
           "player would start it, without playing: both documents load, every stub\n"
           "analyses, every pass builds and links a program (offscreen, no display\n"
           "needed), the music decodes. Prints each problem once with its file and line,\n"
           "then a summary line; exits 0 without an Error, 1 otherwise.\n"
           "Example:\n"
           "  cadence check production\n";
}

std::string FormatHelp() {
    return "Usage: cadence format [--check] FILE...\n"
           "Rewrites each document FILE in the canonical form (loaded, then saved over it).\n"
           "  --check  write nothing; exit 1 naming every FILE that is not canonical\n"
           "A document that does not load is left untouched, with the loader's errors.\n"
           "Example:\n"
           "  cadence format --check production/demo.vtr production/loading.vtr\n";
}

std::string InfoHelp() {
    return "Usage: cadence info [FILE]\n"
           "Summarizes the document FILE (default: demo.vtr): node count by class, the\n"
           "movie's length in beats and seconds, BPM, its clips, the stubs it carries and\n"
           "the bulk data size of its meshes and textures.\n"
           "Example:\n"
           "  cadence info production/demo.vtr\n";
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references to it and
// pointers to its rows stay valid. Row order is the order of the program's help.
const std::vector<Subcommand>& Subcommands() {
    static const std::vector<Subcommand> table = {
        {"new", "Create a production that plays at once, from music or silence", NewUsage,
         RunNewCommand},
        {"play", "Play a production full-screen with its music (the default)", PlayHelp, RunPlayer},
        {"preview", "Open a production in a window to author it, reloading what is saved",
         PreviewHelp, RunPreview},
        {"export", "Render a production's frames to PNG files or a video, without a display",
         ExportHelp, RunExport},
        {"check", "Check that a production loads and every pass builds, without playing", CheckHelp,
         RunCheckCommand},
        {"format", "Rewrite documents in the canonical form", FormatHelp, RunFormatCommand},
        {"import", "Add the meshes and textures of model and picture files to a document",
         ImportUsage, RunImportCommand},
        {"info", "Summarize a document: nodes, length, tempo, clips, stubs, data", InfoHelp,
         RunInfoCommand},
        {"benchmark", "Time every render pass of a production's frames", BenchmarkUsage,
         RunBenchmarkCommand},
    };
    return table;
}

// Compares whole names, case included: "play" finds its row, while "Play", "pla" and an empty name
// find none.
const Subcommand* FindSubcommand(const std::string& name) {
    for (const Subcommand& subcommand : Subcommands())
        if (name == subcommand.name) return &subcommand;
    // A name typed by the user can end here, so the caller has to test the result before using it.
    return nullptr;
}
