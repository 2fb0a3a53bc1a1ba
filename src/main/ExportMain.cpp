// The cadence-export program: renders the production in the working folder to
// PNG files or a video (see RunExport for the command line).
#include <string>
#include <vector>

#include "export/ExportTool.h"
#include "system/System.h"

int main(int argc, char** argv) {
    System::ReturnFreedMemoryPromptly();
    return RunExport(std::vector<std::string>(argv + 1, argv + argc));
}
