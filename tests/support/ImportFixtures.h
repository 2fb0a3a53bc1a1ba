#pragma once
// Small model and picture files for the importer's tests, made by the tests:
// a glTF cube (24 vertices with normals and texture coordinates, 36 indices,
// its buffer inline) whose material has a base colour and optionally a base
// colour texture in a file beside it; an OBJ quad without normals; PNG and
// JPEG pictures.
#include <cstdint>
#include <string>
#include <vector>

#include "math/Vec.h"

namespace ImportFixtures {

// A glTF 2.0 text: one node "cube" translated by move, its mesh "cube" of
// side 2, material "paint" of base colour color and, when textureUri is not
// empty, that picture as its base colour texture.
std::string CubeGltf(const Vec3& move, const Vec4& color, const std::string& textureUri);
// The same with the node's placement given as glTF members
// ("\"rotation\": [0, 0, 0, 1], \"scale\": [2, 2, 2]").
std::string PlacedCubeGltf(const std::string& placement, const Vec4& color,
                           const std::string& textureUri);

// An OBJ file: one object "quad" of two triangles, positions only.
std::string QuadObj();

// Pictures of width × height pixels given as red, green, blue bytes, top row first.
std::vector<uint8_t> Png(int width, int height, const std::vector<uint8_t>& rgb);
std::vector<uint8_t> Jpeg(int width, int height, const std::vector<uint8_t>& rgb);

std::string AsText(const std::vector<uint8_t>& bytes);

}  // namespace ImportFixtures
