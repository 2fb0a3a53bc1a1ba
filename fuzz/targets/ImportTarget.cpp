// The importer fed any bytes as a model file: the first byte picks the format
// Assimp is told it is (glTF, GLB or OBJ), the rest is the file. What Assimp
// makes of it is converted and checked by the loader, as a dropped file is.
#include "FuzzEngine.h"
#include "FuzzTargets.h"
#include "import/Importer.h"

int FuzzImport(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    FuzzEngine::UseOpenGL();
    static const char* const hints[] = {"gltf", "glb", "obj"};
    const char* hint = hints[data[0] % 3];
    Importer::ImportModelBytes(data + 1, size - 1, hint, std::string("fuzz.") + hint);
    return 0;
}
