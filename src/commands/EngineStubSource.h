#pragma once
// Where a new production copies the engine's stub library ("engine/main/")
// from: the production installed beside the program (share/cadence/production
// under the installation's prefix), else the bundled production of the source
// tree the program was built from.
#include <string>

namespace EngineStubSource {

// The folder (ending in "/"), or empty when neither holds the library.
std::string Find();

}  // namespace EngineStubSource
