#pragma once
// The files of a production, relative to the folder the programs run in.
#include "shaders/StubLibrary.h"

namespace ProductionFiles {

constexpr const char* Document = "demo.vtr";            // the production
constexpr const char* LoadingDocument = "loading.vtr";  // shown once while it loads
constexpr const char* Music = "demo.mp3";
constexpr const char* ShaderFolder = StubLibrary::Folder;  // stubs, "*.shader" in subfolders too

}  // namespace ProductionFiles
