// The cadence program: plays the production in the working directory, taking
// quality options only; "--preview [options]" opens it in the preview instead,
// and the subcommands "format", "check" and "info" work on documents.
#include <cstring>
#include <string>
#include <vector>

#include "app/Player.h"
#include "commands/CheckCommand.h"
#include "commands/FormatCommand.h"
#include "commands/InfoCommand.h"
#include "preview/Preview.h"
#include "system/System.h"

int main(int argc, char** argv) {
    System::ReturnFreedMemoryPromptly();
    if (argc > 1) {
        const std::vector<std::string> rest(argv + 2, argv + argc);
        if (std::strcmp(argv[1], "format") == 0) return RunFormatCommand(rest);
        if (std::strcmp(argv[1], "check") == 0) return RunCheckCommand(rest);
        if (std::strcmp(argv[1], "info") == 0) return RunInfoCommand(rest);
    }
    if (argc > 1 && std::strcmp(argv[1], "--preview") == 0)
        return RunPreview(std::vector<std::string>(argv + 2, argv + argc));
    return RunPlayer(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
