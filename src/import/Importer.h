#pragma once
// Imports the files artists make into a document fragment: meshes and scenes
// through Assimp (glTF 2.0, OBJ, FBX, PLY, STL and the other formats it reads),
// pictures (PNG, JPEG) as "Texture" nodes. One file gives one fragment, or a
// refusal naming the file and the reason; the fragment's elements have
// already passed through the loader, so merging it cannot half-fail. It
// changes no document: the caller pastes the fragment (the command line,
// the preview's drop and the control port all go through here).
#include <cstddef>
#include <cstdint>
#include <string>

#include "import/ImportResult.h"

namespace Importer {

// path: relative to productionFolder unless absolute. The refusal names path
// as given.
ImportResult ImportFile(const std::string& productionFolder, const std::string& path);

// The bytes of a model file in memory; formatHint is its extension ("gltf",
// "glb", "obj"). Textures it names outside itself are refused. fileName names
// the group drawable and the refusal.
ImportResult ImportModelBytes(const uint8_t* bytes, size_t size, const char* formatHint,
                              const std::string& fileName);

// The Assimp flags an import reads with: validation on, triangles only,
// normals and tangents generated where missing, duplicate vertices joined.
unsigned ReadFlags();

}  // namespace Importer
