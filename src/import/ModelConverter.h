#pragma once
// Turns a scene Assimp has read (triangulated, validated) into fragment nodes:
// a "Static Mesh" per mesh, a "Solid Material" per material the meshes use
// (its base colour, and its base colour texture as a "Texture"), and the
// file's node hierarchy as drawables under one drawable named after the file.
// Every count is checked against the loader's limits before anything is made:
// a refusal leaves the fragment as it was. It reads no file itself; pictures a
// material names outside the model are asked of a PictureSource.
#include <cstdint>
#include <functional>
#include <string>

#include "import/PictureDecoder.h"

class FragmentBuilder;
struct aiScene;

// The picture of a texture path written in a model (relative to the model's
// folder); false with the reason when it cannot be had.
using PictureSource =
    std::function<bool(const std::string& path, Picture& picture, std::string& problem)>;

class ModelConverter {
public:
    ModelConverter(const aiScene& scene, std::string fileName, PictureSource pictures);

    // False with the reason in problem (the fragment untouched); otherwise the
    // nodes are added and group is the id of the drawable named after the file.
    bool Convert(FragmentBuilder& fragment, int32_t& group, std::string& problem);

private:
    const aiScene& scene;
    std::string fileName;
    PictureSource pictures;
};
