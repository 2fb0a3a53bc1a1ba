#pragma once
// Finds every shader stub file below a folder and hands it to the stub library
// under its key: the path below the folder, "/" between levels, without the
// ".shader" extension ("material/solid/solidPass-vertex"). Names ending in "."
// are skipped, and any other entry is tried as a subfolder, except symbolic
// links, which are never followed, and folders nested beyond MaxShaderFolderDepth.
#include <functional>
#include <string>

constexpr int MaxShaderFolderDepth = 32;  // levels below the root

// text holds the whole file, NUL bytes included.
using ShaderFileVisitor = std::function<void(const std::string& key, const std::string& text)>;

// Calls visit for every readable shader file, in listing order, depth first.
// folder ends in "/".
void WalkShaderFolder(const std::wstring& folder, const ShaderFileVisitor& visit);

// WalkShaderFolder into StubLibrary::SetSource of the engine's stub library.
void LoadShaderFolder(const std::wstring& folder);
