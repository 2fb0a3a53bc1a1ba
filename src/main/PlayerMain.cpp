// The cadence program: plays the production in the working directory, taking
// quality options only; "--preview [options]" opens it in the preview instead.
#include <cstring>
#include <string>
#include <vector>

#include "app/Player.h"
#include "preview/Preview.h"
#include "system/System.h"

int main(int argc, char** argv) {
    System::ReturnFreedMemoryPromptly();
    if (argc > 1 && std::strcmp(argv[1], "--preview") == 0)
        return RunPreview(std::vector<std::string>(argv + 2, argv + argc));
    return RunPlayer(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
