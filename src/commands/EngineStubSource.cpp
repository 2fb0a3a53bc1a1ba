/*
 * Finds the stub library by trying the installed production first and the source tree second,
 * taking the first folder that holds the first required stub.
 */
#include "commands/EngineStubSource.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "shaders/EngineStubs.h"

namespace fs = std::filesystem;

namespace EngineStubSource {

std::string Find() {
    std::error_code error;
    // The link names the running program, so /usr/local/bin/cadence leads to
    // /usr/local/share/cadence/production/engine/main. If it cannot be read, only the source tree
    // is tried.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    std::vector<fs::path> candidates;
    if (!error)
        candidates.push_back(program.parent_path().parent_path() / "share" / "cadence" /
                             "production" / "engine" / "main");
    candidates.push_back(fs::path(CADENCE_SOURCE_PRODUCTION) / "engine" / "main");
    for (const fs::path& folder : candidates) {
        // The library is there when the stubs the engine needs are.
        if (fs::is_regular_file(folder / (std::string(EngineStubs::Required[0]) + ".shader"),
                                error))
            return folder.string() + "/";
    }
    return {};
}

}  // namespace EngineStubSource
